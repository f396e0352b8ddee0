// What the driver manager or a driver refused, with all it said about it. error.cpp is the
// one place that reads ODBC diagnostics and makes these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform::drivers::odbc {

// One diagnostic record, as SQLGetDiagRec gives it.
struct Diagnostic {
  std::string sqlstate;           // five characters: "28000", "08001", "IM002", "42P01", ...
  std::int32_t native_error = 0;  // the driver's or the server's own number; 0 if none
  std::string message;            // Windows-1252, with the driver's prefixes ("[unixODBC]...")
};

// ErrorCode() is the native number of the first record and Message() its message; the
// first record is the one that says what went wrong, later ones add detail. A refusal the
// driver left without any record carries the SQLSTATE "HY000" and a message of ours.
class OdbcError : public base::ENativeDatabaseError {
 public:
  explicit OdbcError(std::vector<Diagnostic> diagnostics);

  const std::vector<Diagnostic>& Diagnostics() const noexcept { return diagnostics_; }
  const std::string& SqlState() const noexcept { return diagnostics_.front().sqlstate; }

 private:
  std::vector<Diagnostic> diagnostics_;  // never empty
};

}  // namespace platform::drivers::odbc
