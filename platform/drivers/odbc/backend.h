// Inside the ODBC back end: the classes and routines its files share. Nothing outside
// drivers/odbc/ includes this header (it is the only place sql.h and sqlext.h may be seen
// from).
//
//   connection_string.cpp  the connection string: checking it, masking its password
//   text_codec.cpp         Windows-1252 <-> the driver's text (UTF-16 or UTF-8)
//   session.cpp            OdbcSession: connecting, transactions, the statement cache
//   statement.cpp          values -> bound parameters, results -> rows and column types
//   procedure.cpp          procedure description and calls with output parameters
//   error.cpp              diagnostic records -> OdbcError
//   factory.cpp            OpenSession
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/engine/statement_cache.h"
#include "platform/drivers/odbc/odbc.h"
#include "platform/drivers/odbc/odbc_error.h"

namespace platform::drivers::odbc {

// ---- Text ------------------------------------------------------------------------------

// Text for the wide entry points, null-terminated.
using WideText = std::vector<SQLWCHAR>;

enum class TextMode : std::uint8_t {
  kWide,        // the driver takes UTF-16: wide entry points and SQL_C_WCHAR data
  kNarrowUtf8,  // an ANSI driver: UTF-8 bytes (see text_codec.cpp)
};

// Converts between the server's Windows-1252 and what the driver speaks.
class TextCodec {
 public:
  explicit TextCodec(TextMode mode = TextMode::kWide) : mode_(mode) {}
  TextMode Mode() const { return mode_; }

  // For the wide entry points of the driver manager (statement texts, names).
  WideText ToDriver(std::string_view ansi) const;
  // `length` code units, or up to the first null when negative.
  std::string FromDriver(const SQLWCHAR* text, SQLLEN length) const;

  // For data buffers: the C type, the size of one code unit, and the bytes of a text.
  SQLSMALLINT DataCType() const { return mode_ == TextMode::kWide ? SQL_C_WCHAR : SQL_C_CHAR; }
  std::size_t UnitSize() const { return mode_ == TextMode::kWide ? sizeof(SQLWCHAR) : 1; }
  std::string EncodeData(std::string_view ansi) const;
  std::string DecodeData(std::string_view bytes) const;

 private:
  TextMode mode_;
};

// Finds out after connecting how text reaches the driver (text_codec.cpp).
TextMode ProbeTextMode(SQLHDBC dbc);

// ---- Handles ---------------------------------------------------------------------------

// An ODBC handle of one type, freed with it. Move-only.
class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment).
  // THROWS OdbcError with the parent's diagnostics when the allocation fails.
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent, const TextCodec& codec);
  ~OdbcHandle();
  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE Get() const { return handle_; }
  SQLSMALLINT Type() const { return type_; }

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// ---- Diagnostics (error.cpp) -----------------------------------------------------------

// Every diagnostic record of the handle; occurrences of the secrets in the messages are
// replaced by "***".
std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const TextCodec& codec,
                                        const std::vector<std::string>& secrets = {});

// Raises the handle's diagnostics as an OdbcError; `what` says what failed, for a refusal
// that the driver left without a record.
[[noreturn]] void RaiseOdbcError(SQLSMALLINT type, SQLHANDLE handle, const TextCodec& codec,
                                 std::string_view what,
                                 const std::vector<std::string>& secrets = {});

// Raises unless `rc` is a success (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO).
void Check(SQLRETURN rc, const OdbcHandle& handle, const TextCodec& codec, std::string_view what);

// ---- Statements (statement.cpp) --------------------------------------------------------

// A statement prepared on the connection.
struct OdbcStatement {
  OdbcHandle handle;
  SQLSMALLINT marker_count = 0;
};

// Closes the cursor and unbinds the parameters of a statement when the scope ends, so
// that a cached statement is ready for its next execution also after a failure.
class StatementReset {
 public:
  explicit StatementReset(SQLHSTMT stmt) : stmt_(stmt) {}
  ~StatementReset();
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  SQLHSTMT stmt_;
};

// The buffer and the SQLBindParameter arguments of one parameter. The buffer must stay
// where it is from binding until the statement has run and its outputs are read.
struct ParameterSlot {
  SQLSMALLINT io_type = SQL_PARAM_INPUT;
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLULEN column_size = 1;
  SQLSMALLINT decimal_digits = 0;
  ColumnType type = ColumnType::kUnknown;  // how an output reads back
  std::vector<unsigned char> buffer;
  SQLLEN indicator = SQL_NULL_DATA;
};

// The slot of an input value, typed by the value's kind.
// THROWS base::EDatabaseError for arrays and data packets.
ParameterSlot InputSlot(const base::Variant& value, const TextCodec& codec);

// The slot of an output (input == nullptr) or input-output parameter, typed as the server
// described it. THROWS base::EVariantError when the input does not convert to that type.
ParameterSlot OutputSlot(const ProcedureParameter& parameter, const base::Variant* input,
                         const TextCodec& codec);

// Binds slots[k] to marker k + 1. THROWS OdbcError when the driver refuses a binding.
void BindSlots(const OdbcHandle& stmt, std::vector<ParameterSlot>& slots, const TextCodec& codec);

// The value an output slot holds after the call.
// THROWS base::EDatabaseError when the value was cut to the buffer.
base::Variant ReadSlot(const ParameterSlot& slot, const TextCodec& codec);

// Reads every result of an executed statement: the columns and rows of the first result
// that has columns, and the rows written by those that have none. Afterwards the
// statement has no more results (output parameters are then in their buffers).
// `no_data` says that SQLExecute returned SQL_NO_DATA (a write that touched no row).
// THROWS OdbcError when a fetch fails, base::EConvertError for a date-time the server
// holds outside the years 1..9999.
Result ReadResults(const OdbcHandle& stmt, const TextCodec& codec, bool no_data);

// The column type of an ODBC SQL data type.
ColumnType ColumnTypeOf(SQLSMALLINT sql_type);

// ---- The session -----------------------------------------------------------------------

class OdbcSession final : public Session {
 public:
  // REQUIRES: a connection string OpenSession has checked. THROWS OdbcError as OpenSession.
  explicit OdbcSession(std::string_view connection_string);
  ~OdbcSession() override;

  const DataSourceInfo& Info() const override { return info_; }
  Result Execute(std::string_view sql, const std::vector<base::Variant>& values) override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  int TransactionLevel() const override { return in_transaction_ ? 1 : 0; }
  std::vector<ProcedureParameter> DescribeProcedure(std::string_view name) override;
  ProcedureCall CallProcedure(std::string_view name,
                              const std::vector<ProcedureParameter>& parameters,
                              const std::vector<base::Variant>& values) override;

 private:
  // A connection handle that disconnects before it is freed, so that no path out of the
  // constructor leaves a session open on the server.
  class Connection {
   public:
    Connection(const OdbcHandle& env, const TextCodec& codec)
        : dbc_(SQL_HANDLE_DBC, env.Get(), codec) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    const OdbcHandle& Handle() const { return dbc_; }
    SQLHDBC Get() const { return dbc_.Get(); }
    void MarkConnected() { connected_ = true; }

   private:
    OdbcHandle dbc_;
    bool connected_ = false;
  };

  OdbcStatement& Prepared(std::string_view sql);
  // A statement handle for a catalog function, not kept.
  OdbcHandle NewStatement();
  std::string InfoText(SQLUSMALLINT info_type);
  void SetAutoCommit(bool on);
  // Ends the transaction and switches auto-commit on again.
  void EndTransaction(SQLSMALLINT completion);

  // Destroyed in reverse: statements, then the connection, then the environment.
  TextCodec codec_;
  OdbcHandle env_;
  Connection connection_;
  dbserver::StatementCache<OdbcStatement> cache_{kStatementCacheSize};
  DataSourceInfo info_;
  bool in_transaction_ = false;
};

}  // namespace platform::drivers::odbc
