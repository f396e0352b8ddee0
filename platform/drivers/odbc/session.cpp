// OdbcSession: one environment, one connection, the statements prepared on it.
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/drivers/odbc/backend.h"
#include "platform/drivers/odbc/connection_string.h"

namespace platform::drivers::odbc {
namespace {

using base::EDatabaseError;

// The version has to be set before a connection handle is allocated from this environment; without
// it the driver manager refuses the allocation with a sequence error. If the call fails, Check
// throws and the local handle frees the environment.
OdbcHandle NewEnvironment(const TextCodec& codec) {
  OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE, codec);
  Check(SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0),
        env, codec, "Choosing ODBC 3");
  return env;
}

}  // namespace

// ---- Handles ---------------------------------------------------------------------------

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent, const TextCodec& codec) : type_(type) {
  SQLHANDLE h = SQL_NULL_HANDLE;
  const SQLRETURN rc = SQLAllocHandle(type, parent, &h);
  if (!SQL_SUCCEEDED(rc)) {
    // No new handle exists to ask, so the diagnostics of a failed allocation sit on the parent: a
    // statement's on its connection, a connection's on its environment. An environment has no
    // parent, hence 0.
    const SQLSMALLINT parent_type = type == SQL_HANDLE_STMT  ? SQL_HANDLE_DBC
                                    : type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV
                                                             : 0;
    // A constructor that throws gets no destructor call, so a handle that came back despite the
    // failure is freed here.
    if (h != SQL_NULL_HANDLE) SQLFreeHandle(type, h);
    RaiseOdbcError(parent_type, parent, codec, "Allocating an ODBC handle");
  }
  handle_ = h;
}

OdbcHandle::~OdbcHandle() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
}

// The source is left with a null handle, so its destructor frees nothing and the handle has one
// owner.
OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  // Without this test a self-move would free the very handle it is about to keep.
  if (this != &other) {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

OdbcSession::Connection::~Connection() {
  // The destructor body runs before the members are destroyed, so the connection is closed while
  // dbc_ still holds its handle; a connected handle cannot be freed.
  if (connected_) SQLDisconnect(dbc_.Get());
}

// ---- Connecting ------------------------------------------------------------------------

OdbcSession::OdbcSession(std::string_view connection_string)
    : env_(NewEnvironment(codec_)), connection_(env_, codec_) {
  // Before the text mode is known the string goes out as UTF-16, which an ANSI driver
  // receives narrowed to Latin-1: the same as Windows-1252 for ASCII.
  const WideText wide = codec_.ToDriver(connection_string);
  // ToDriver ends the text with a zero unit, which the length leaves out.
  const SQLRETURN rc = SQLDriverConnectW(
      connection_.Get(), nullptr, const_cast<SQLWCHAR*>(wide.data()),
      static_cast<SQLSMALLINT>(wide.size() - 1), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    RaiseOdbcError(SQL_HANDLE_DBC, connection_.Get(), codec_, "Connecting",
                   PasswordsOf(connection_string));
  }
  // Marked before the steps below, which may throw: ~OdbcSession would not run then, but the
  // destructor of connection_ does, and it disconnects on this mark.
  connection_.MarkConnected();
  // The probe needs a live connection, and the InfoText calls below already decode with the codec
  // it chooses.
  codec_ = TextCodec(ProbeTextMode(connection_.Get()));
  info_.wide_text = codec_.Mode() == TextMode::kWide;
  info_.dbms_name = InfoText(SQL_DBMS_NAME);
  info_.dbms_version = InfoText(SQL_DBMS_VER);
  info_.driver_name = InfoText(SQL_DRIVER_NAME);
  info_.procedures = base::SameText(InfoText(SQL_PROCEDURES), "Y");
}

OdbcSession::~OdbcSession() {
  // An open transaction makes SQLDisconnect fail, so it is rolled back first. The cached
  // statements go next, while their connection is still open.
  if (in_transaction_) SQLEndTran(SQL_HANDLE_DBC, connection_.Get(), SQL_ROLLBACK);
  cache_.Clear();
}

std::string OdbcSession::InfoText(SQLUSMALLINT info_type) {
  SQLWCHAR buffer[256] = {};
  SQLSMALLINT bytes = 0;
  // SQLGetInfoW takes the buffer size in bytes, not in units. The result is read up to its null,
  // hence the length of -1 below.
  const SQLRETURN rc = SQLGetInfoW(connection_.Get(), info_type, buffer, sizeof buffer, &bytes);
  if (!SQL_SUCCEEDED(rc)) return "";  // the information is optional
  return codec_.FromDriver(buffer, -1);
}

// ---- Statements ------------------------------------------------------------------------

OdbcHandle OdbcSession::NewStatement() {
  return OdbcHandle(SQL_HANDLE_STMT, connection_.Get(), codec_);
}

// The cache owns the statement and the caller borrows it: a later insertion may drop it. A
// statement enters the cache after it was prepared and its markers counted, so SQL that fails is
// not kept.
OdbcStatement& OdbcSession::Prepared(std::string_view sql) {
  if (OdbcStatement* kept = cache_.Find(sql)) return *kept;
  auto statement = std::make_unique<OdbcStatement>();
  statement->handle = NewStatement();
  const WideText text = codec_.ToDriver(sql);
  Check(SQLPrepareW(statement->handle.Get(), const_cast<SQLWCHAR*>(text.data()),
                    static_cast<SQLINTEGER>(text.size() - 1)),
        statement->handle, codec_, "Preparing a statement");
  Check(SQLNumParams(statement->handle.Get(), &statement->marker_count), statement->handle, codec_,
        "Counting parameter markers");
  // Taken before the pointer is moved away; moving a unique_ptr leaves the object at its address.
  OdbcStatement& kept = *statement;
  cache_.Insert(std::string(sql), std::move(statement));  // a dropped statement is freed here
  return kept;
}

Result OdbcSession::Execute(std::string_view sql, const std::vector<base::Variant>& values) {
  OdbcStatement& statement = Prepared(sql);
  if (values.size() != static_cast<std::size_t>(statement.marker_count)) {
    throw EDatabaseError("The statement has " + std::to_string(statement.marker_count) +
                         " parameter markers, and " + std::to_string(values.size()) +
                         " values were given");
  }
  std::vector<ParameterSlot> slots;
  slots.reserve(values.size());
  for (const base::Variant& v : values) slots.push_back(InputSlot(v, codec_));
  // Declared after the slots, so it is destroyed before them: the driver loses its pointers into
  // their buffers while these still exist. It also runs when a step below throws, leaving the
  // cached statement ready for its next use.
  const StatementReset reset(statement.handle.Get());
  BindSlots(statement.handle, slots, codec_);
  const SQLRETURN rc = SQLExecute(statement.handle.Get());
  // An UPDATE or DELETE that touches no row may answer SQL_NO_DATA, which is no error; ReadResults
  // then returns an empty result.
  if (rc != SQL_NO_DATA) Check(rc, statement.handle, codec_, "Executing a statement");
  return ReadResults(statement.handle, codec_, rc == SQL_NO_DATA);
}

// ---- Transactions ----------------------------------------------------------------------

void OdbcSession::SetAutoCommit(bool on) {
  const SQLRETURN rc = SQLSetConnectAttrW(connection_.Get(), SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                              on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                          SQL_IS_UINTEGER);
  Check(rc, connection_.Handle(), codec_, "Switching auto-commit");
}

// ODBC has no call that begins a transaction: with auto-commit off, the next statement opens one.
// The flag is set last, so a failed switch leaves no transaction recorded.
void OdbcSession::Begin() {
  if (in_transaction_) {
    throw EDatabaseError("A transaction is already open on this ODBC connection");
  }
  SetAutoCommit(false);
  in_transaction_ = true;
}

void OdbcSession::EndTransaction(SQLSMALLINT completion) {
  if (!in_transaction_) throw EDatabaseError("No transaction is open on this ODBC connection");
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_.Get(), completion);
  if (!SQL_SUCCEEDED(rc)) {
    // Read at once, because the next ODBC call on the connection handle discards its diagnostics.
    std::vector<Diagnostic> refusal = ReadDiagnostics(SQL_HANDLE_DBC, connection_.Get(), codec_);
    // A refused commit must not leave the transaction open behind the caller's back.
    if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, connection_.Get(), SQL_ROLLBACK);
    in_transaction_ = false;
    // Not checked: an error here would hide the refusal, which is what the caller has to see.
    SQLSetConnectAttrW(connection_.Get(), SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                       SQL_IS_UINTEGER);
    throw OdbcError(std::move(refusal));
  }
  // Cleared before SetAutoCommit, which may throw although the transaction is already over.
  in_transaction_ = false;
  SetAutoCommit(true);
}

void OdbcSession::Commit() { EndTransaction(SQL_COMMIT); }
void OdbcSession::Rollback() { EndTransaction(SQL_ROLLBACK); }

}  // namespace platform::drivers::odbc
