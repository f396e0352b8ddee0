// ProductSession: a session with a database stand-in, "Oracle" or "SQL Server", over an
// engine (engine.h). This is what the driver families call; it runs the statements of the
// system as the product would: in the product's dialect (through the dialect bridge), with
// the product's catalogs, session values and native errors.
//
// CALL PROTOCOL
//
//  1. Connect. ConnectProduct(options) opens the engine session, creates the stand-in's
//     objects in a database that lacks them (product_objects.h), claims the session's
//     numbers (session_registry.h) and sets up its catalogs and session values.
//     The ENGINE LOCATOR (options.locator) says where the database is:
//       - "postgresql://..." or "postgres://..." (any letter case): a PostgreSQL database,
//         as a libpq connection URI, e.g. "postgresql://db.example:5432/grade". The user
//         and password are the PostgreSQL login and take precedence over any in the URI;
//         with no user, libpq's default applies. The session's user is the role the
//         server runs it as.
//       - anything else: an SQLite database: a file path (created when missing),
//         ":memory:" (private to the session) or an SQLite "file:" URI. SQLite has no
//         logins: the rights on the file decide who may use it. The user names the
//         session (V$SESSION.USERNAME) and, on Oracle, the schema; an Oracle session
//         needs one, as the product refuses a logon without a user name. The password is
//         neither checked, nor stored, nor shown.
//     NAMES. Oracle qualifies every object with its owner, which is the session's user in
//     upper case: the system connects as the owner of its tables, and the error
//     translation looks constraints up under that owner. SQL Server messages name the
//     database (PostgreSQL's current database; the SQLite file's name without folder and
//     extension) and the owner "dbo".
//
//  2. Statements. Execute(text, values) runs one statement text of the product's dialect.
//     Its `:NAME` parameters take the values given under their names (compared without
//     regard to case, written without ':'); a parameter without a value is an error, a
//     value for no parameter is ignored. Oracle takes an empty text for null, as it does
//     everywhere. The result has every row, with the columns named as the product names
//     them (Oracle: upper case; SQL Server: as the statement writes them; an unnamed
//     expression: the engine's name in upper case) and their engine types.
//     Session statements: COMMIT and ROLLBACK end the open transaction (nothing without
//     one); ALTER SESSION SET NLS_DATE_FORMAT = '...' is kept; NLS_SORT = 'BINARY' is
//     kept (texts always compare by their bytes; another sort is refused). No statement
//     the bridge runs converts between dates and texts (it refuses TO_CHAR and '||' of a
//     date) and values cross as date-times, so NLS_DATE_FORMAT is kept and reported by
//     SessionSetting but shapes no value.
//
//  3. Transactions. Outside StartTransaction ... Commit or Rollback every statement commits
//     by itself, as with the drivers' auto-commit. Inside, a statement that fails undoes
//     only its own effect; the transaction stays open with everything done before it.
//
//  4. Procedures (procedure_table.h). DescribeProcedure(name) lists the parameters, named
//     with "@" in front on SQL Server; CallProcedure(name, values) runs the procedure with
//     its inputs by name (on SQL Server the "@" may be left out) and returns its outputs.
//     The name may be qualified with the owner: Oracle the session's owner, SQL Server
//     "dbo" or the session's user. An input without a value is an error.
//
//  5. Errors. Every failure is a base::ENativeDatabaseError with the product's native
//     number and message (native_errors.h); LastErrorCode and LastErrorMessage keep the
//     last one until the next failure, as the drivers report them.
//
//  6. Close. Destroying the session rolls back an open transaction, gives its numbers back
//     and closes the engine session. It never throws.
//
// THREADS. A session belongs to one thread at a time; sessions on other threads are
// independent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/procedure_table.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

struct NamedValue {
  std::string name;
  base::Variant value;
};
using NamedValues = std::vector<NamedValue>;

struct ConnectOptions {
  Product product = Product::kOracle;
  std::string locator;  // see the call protocol
  std::string user;
  std::string password;
  std::string program;  // V$SESSION.PROGRAM; empty: this process's name
  // The procedures the session offers; null: StandardProcedures(). Not owned: it must
  // outlive the session.
  const ProcedureTable* procedures = nullptr;
};

class ProductSession {
 public:
  virtual ~ProductSession() = default;
  ProductSession(const ProductSession&) = delete;
  ProductSession& operator=(const ProductSession&) = delete;

  virtual Product GetProduct() const = 0;
  virtual EngineKind Engine() const = 0;
  // Oracle's SID, SQL Server's SPID: no other live session of the database has it.
  virtual std::int64_t SessionNumber() const = 0;
  // Oracle's AUDSID, USERENV('SESSIONID'); on SQL Server the SPID.
  virtual std::int64_t AuditSessionId() const = 0;
  // Oracle: the schema, the session's user in upper case. SQL Server: "DBO".
  virtual const std::string& Owner() const = 0;

  // THROWS base::ENativeDatabaseError (see the call protocol).
  virtual Result Execute(std::string_view text, const NamedValues& values = {}) = 0;

  // THROWS base::ENativeDatabaseError: StartTransaction with one open, Commit or Rollback
  // without one, or the engine refusing (a commit: the transaction is then rolled back).
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // The value an ALTER SESSION gave the setting (upper-case name), else the product's
  // default; empty for a setting the session does not keep.
  virtual std::string SessionSetting(std::string_view name) const = 0;

  // THROWS base::ENativeDatabaseError for a procedure the session does not offer.
  virtual std::vector<ProcedureParameter> DescribeProcedure(std::string_view name) = 0;
  // The output and input-output parameters after the call, in the described order.
  // THROWS base::ENativeDatabaseError.
  virtual NamedValues CallProcedure(std::string_view name, const NamedValues& values) = 0;

  // The last failure's native number (0 before the first) and message.
  virtual int LastErrorCode() const = 0;
  virtual const std::string& LastErrorMessage() const = 0;

 protected:
  ProductSession() = default;
};

// THROWS base::ENativeDatabaseError: the product's logon refusal, or the engine's failure
// to open the database or to prepare it for the stand-in.
std::unique_ptr<ProductSession> ConnectProduct(const ConnectOptions& options);

}  // namespace platform::dbserver
