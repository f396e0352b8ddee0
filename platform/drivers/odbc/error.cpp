// Diagnostic records -> OdbcError. ODBC already classifies every failure by its SQLSTATE
// ("08001" no connection, "28000" login refused, "IM002" unknown data source, "23..."
// integrity, ...), so the records are kept as the driver gave them, and the layer above
// decides what a state means to it. Messages are read through the wide entry point and
// converted to Windows-1252; any password of the connection string that a driver might
// echo is blotted out before a message leaves this file.
#include <utility>

#include "platform/drivers/odbc/backend.h"

namespace platform::drivers::odbc {
namespace {

constexpr const char* kNoRecordState = "HY000";

void Blot(std::string& message, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = message.find(secret); at != std::string::npos;
         at = message.find(secret, at + 3)) {
      message.replace(at, secret.size(), "***");
    }
  }
}

}  // namespace

OdbcError::OdbcError(std::vector<Diagnostic> diagnostics)
    : ENativeDatabaseError(diagnostics.empty() ? 0 : diagnostics.front().native_error,
                           diagnostics.empty() ? "The ODBC driver failed without saying why"
                                               : diagnostics.front().message),
      diagnostics_(std::move(diagnostics)) {
  if (diagnostics_.empty()) diagnostics_.push_back({kNoRecordState, 0, Message()});
}

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const TextCodec& codec,
                                        const std::vector<std::string>& secrets) {
  std::vector<Diagnostic> out;
  if (handle == SQL_NULL_HANDLE) return out;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> message(512);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.resize(static_cast<std::size_t>(length) + 1);
      rc = SQLGetDiagRecW(type, handle, record, state, &native, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    Diagnostic d;
    d.sqlstate = codec.FromDriver(state, 5);
    d.native_error = native;
    d.message = codec.FromDriver(message.data(), length);
    while (!d.message.empty() && (d.message.back() == '\n' || d.message.back() == ' ')) {
      d.message.pop_back();
    }
    Blot(d.message, secrets);
    out.push_back(std::move(d));
  }
  return out;
}

void RaiseOdbcError(SQLSMALLINT type, SQLHANDLE handle, const TextCodec& codec,
                    std::string_view what, const std::vector<std::string>& secrets) {
  std::vector<Diagnostic> records = ReadDiagnostics(type, handle, codec, secrets);
  if (records.empty()) {
    records.push_back({kNoRecordState, 0, std::string(what) + " failed without a diagnostic"});
  }
  throw OdbcError(std::move(records));
}

void Check(SQLRETURN rc, const OdbcHandle& handle, const TextCodec& codec, std::string_view what) {
  if (!SQL_SUCCEEDED(rc)) RaiseOdbcError(handle.Type(), handle.Get(), codec, what);
}

}  // namespace platform::drivers::odbc
