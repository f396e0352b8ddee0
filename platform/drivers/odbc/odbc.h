// The ODBC back end of the ADO kind: sessions on any data source that an ODBC driver
// reaches through the unixODBC driver manager (a real Oracle or SQL Server among them).
// The layers above speak only this interface; sql.h and sqlext.h stay inside drivers/odbc/.
//
// CALL PROTOCOL
//
//  1. Open. OpenSession(connection_string) connects and returns the session, which owns
//     the driver manager's environment and connection and every statement prepared on
//     them. The connection string is the ODBC one (connection_string.h), handed to the
//     driver manager as it is written: "DSN=name;UID=user;PWD=secret" for a data source
//     registered in odbc.ini, "DRIVER={name};..." for a driver of odbcinst.ini with every
//     setting in the string, "FILEDSN=path" for a file data source. Every keyword passes
//     through unchanged, the driver's own ones included (psqlODBC: Server, Port,
//     Database, ...; SQLite: Database, ...); only SAVEFILE is refused (it would write the
//     password to a file in the clear). The session starts in auto-commit mode.
//
//  2. Statements. Execute(text, values) runs one statement and returns its rows, all read.
//     Parameters are ODBC markers "?", bound by position: values[k] to the (k + 1)-th
//     marker, one value per marker (a name used twice in the text above becomes two
//     markers and needs two values). The session prepares a text once and keeps the
//     prepared statement, by its text, for later calls (kStatementCacheSize texts, least
//     recently used dropped first).
//
//  3. Transactions. Begin switches the connection to manual commit; Commit or Rollback
//     end the transaction and switch auto-commit on again. Outside a transaction every
//     statement commits by itself. There is one level: TransactionLevel() is 0 or 1. What
//     a failed statement inside a transaction leaves behind is the data source's rule
//     (PostgreSQL through psqlODBC undoes the failed statement alone).
//
//  4. Procedures. DescribeProcedure(name) reads the parameters of a stored procedure from
//     the server, in the order of its call; CallProcedure(name, parameters, values) calls
//     it as "{call name(?, ...)}" ("{? = call ...}" when it has a return value) and reads
//     the output parameters back. Data sources without procedures (SQLite) say so through
//     SupportsProcedures().
//
//  5. Close. Destroying the session frees its statements and disconnects; an open
//     transaction is rolled back. Destruction never throws.
//
// TEXT. Texts are Windows-1252 on this side. Towards the driver they travel as UTF-16
// through the wide entry points of the driver manager when the driver takes wide text (a
// Unicode driver: psqlODBC's "Unicode" flavour, SQL Server's and Oracle's drivers), and
// as UTF-8 bytes when the driver is an ANSI driver (Debian's SQLite ODBC driver); the
// session finds out which right after connecting (session.cpp). The connection string
// itself is sent before that is known: keep it ASCII for ANSI drivers.
//
// VALUES. Parameters and row values are base::Variant: null (empty binds as null too),
// Boolean, integer (64-bit), float (64-bit), text (an empty text stays an empty text,
// distinct from null), date-time (TDateTime as a timestamp, to the millisecond) and
// bytes. Arrays and data packets are refused. Columns of the server's exact numeric types
// (NUMERIC, DECIMAL, Oracle's NUMBER) read as floats.
//
// ERRORS. Everything the driver manager or the driver refuses is an OdbcError
// (odbc_error.h) carrying every diagnostic record (SQLSTATE, native number, message), made
// in one place (error.cpp). A password of the connection string never appears in a
// message. Misuse of this interface (Begin twice, a value count that does not match the
// markers, a refused value kind, procedures on a data source without them) and a
// malformed connection string are base::EDatabaseError.
//
// THREADS. A session, and everything it returns, belongs to one thread at a time.
// Sessions are independent of each other (each has its own environment handle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"

namespace platform::drivers::odbc {

inline constexpr std::size_t kStatementCacheSize = 64;

// The kind of the values of a result column or procedure parameter; a value is null or of
// this kind. kUnknown columns (types this back end does not map) read as text.
enum class ColumnType : std::uint8_t {
  kUnknown,
  kBoolean,
  kInteger,
  kFloat,
  kText,
  kDateTime,
  kBytes
};

struct ColumnInfo {
  std::string name;  // as the driver reports it
  ColumnType type = ColumnType::kUnknown;
};

using Row = std::vector<base::Variant>;

struct Result {
  std::vector<ColumnInfo> columns;  // empty for statements without rows
  std::vector<Row> rows;
  std::int64_t rows_affected = 0;  // rows written by INSERT, UPDATE or DELETE; 0 otherwise
};

// How a procedure parameter passes its value, in the terms of ADO's parameter directions.
enum class ParamDirection : std::uint8_t { kUnknown, kInput, kOutput, kInputOutput, kReturnValue };

struct ProcedureParameter {
  std::string name;  // as the server reports it: "@P_CONTADOR" on SQL Server; a
                     // PostgreSQL return value has none
  ParamDirection direction = ParamDirection::kUnknown;
  ColumnType type = ColumnType::kUnknown;
  // What the server reported, kept for the call: the ODBC SQL data type code, the
  // column size (characters for texts, digits for numbers; 0 when not given) and the
  // decimal digits.
  std::int16_t data_type = 0;
  std::int64_t column_size = 0;
  std::int16_t decimal_digits = 0;
};

struct ProcedureCall {
  // One value per parameter of the call: what the procedure handed back for output,
  // input-output and return-value parameters, the value passed for input parameters.
  std::vector<base::Variant> values;
  Result result;  // the first result set of the procedure, if it returned one
};

// What the driver says about the data source, read once when connecting.
struct DataSourceInfo {
  std::string dbms_name;  // "PostgreSQL", "SQLite", "Microsoft SQL Server", "Oracle"
  std::string dbms_version;
  std::string driver_name;  // the driver's file name as it reports it
  bool wide_text = false;   // texts travel as UTF-16 (see TEXT above)
  bool procedures = false;  // the data source has stored procedures
};

// One connection to one data source. See the call protocol above.
class Session {
 public:
  virtual ~Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  virtual const DataSourceInfo& Info() const = 0;

  // Runs one statement with one value per "?" marker and returns all its rows.
  // THROWS OdbcError when the driver refuses the statement, and base::EDatabaseError when
  // the number of values differs from the number of markers or a value cannot be bound.
  virtual Result Execute(std::string_view sql, const std::vector<base::Variant>& values = {}) = 0;

  // REQUIRES: no transaction open. THROWS base::EDatabaseError otherwise, OdbcError when
  // the driver cannot leave auto-commit mode.
  virtual void Begin() = 0;
  // REQUIRES: a transaction open. THROWS OdbcError when the commit is refused; the
  // transaction is then rolled back.
  virtual void Commit() = 0;
  // REQUIRES: a transaction open. THROWS OdbcError when the driver fails to roll back;
  // the session is back in auto-commit mode all the same.
  virtual void Rollback() = 0;
  // 1 inside a transaction, 0 outside.
  virtual int TransactionLevel() const = 0;

  // The parameters of a stored procedure, as the server describes them, in call order
  // (a return value first). `name` may be qualified with its owner ("owner.name") and
  // catalog ("catalog.owner.name"); the server's own rules for letter case apply.
  // THROWS base::EDatabaseError when the data source has no procedures or none of that
  // name, OdbcError when the driver cannot read its catalog.
  virtual std::vector<ProcedureParameter> DescribeProcedure(std::string_view name) = 0;

  // Calls a procedure with parameters as DescribeProcedure gave them and one value per
  // parameter (those of output and return-value parameters are not read).
  // THROWS base::EDatabaseError when the data source has no procedures, the value count
  // differs from the parameter count, or an output value was longer than the size the
  // server described; OdbcError when the driver refuses the call.
  virtual ProcedureCall CallProcedure(std::string_view name,
                                      const std::vector<ProcedureParameter>& parameters,
                                      const std::vector<base::Variant>& values) = 0;

 protected:
  Session() = default;
};

// Connects to the data source the ODBC connection string names (see the call protocol).
// THROWS base::EDatabaseError for a malformed connection string (connection_string.h),
// OdbcError when the driver manager or the driver cannot connect (unknown data source or
// driver, server down, login refused).
std::unique_ptr<Session> OpenSession(std::string_view connection_string);

}  // namespace platform::drivers::odbc
