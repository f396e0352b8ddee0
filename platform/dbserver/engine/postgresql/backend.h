// Inside the PostgreSQL back end: the classes and routines its files share. Nothing outside
// engine/postgresql/ includes this header (it is the only place libpq-fe.h may be seen from).
//
//   session.cpp      PgSession: connecting, transactions with a savepoint per statement,
//                    the statement cache
//   statement.cpp    values -> libpq parameters, results -> rows and column types
//   error.cpp        SQLSTATEs -> EngineError
//   constraints.cpp  the keys, foreign keys and checks, from pg_constraint
//   factory.cpp      OpenPostgreSqlSession
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/engine/statement_cache.h"

namespace platform::dbserver::postgresql {

// Fixed OIDs of built-in types (PostgreSQL's pg_type.dat); libpq ships no header for them.
inline constexpr Oid kBoolOid = 16, kByteaOid = 17, kCharOid = 18, kNameOid = 19, kInt8Oid = 20,
                     kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25, kOidOid = 26, kFloat4Oid = 700,
                     kFloat8Oid = 701, kUnknownOid = 705, kBpcharOid = 1042, kVarcharOid = 1043,
                     kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114, kTimestampTzOid = 1184,
                     kNumericOid = 1700;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

// A statement prepared on the server under `name`.
struct PgStatement {
  std::string name;
  std::vector<Oid> param_types;  // as the server resolved them
};

// libpq's parameter arrays for one execution; they point into this object.
class PgParameters {
 public:
  // THROWS base::EDatabaseError for a value kind that cannot be bound.
  explicit PgParameters(const std::vector<base::Variant>& values);
  int Count() const { return static_cast<int>(pointers_.size()); }
  const char* const* Values() const { return pointers_.data(); }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
  std::vector<int> lengths_, formats_;
};

// The type a value is sent with where the statement leaves a parameter's type open.
Oid TypeOfValue(const base::Variant& value);

// A successful result as rows and column types.
// THROWS base::EDatabaseError for a value that does not read as its column's type.
Result ReadResult(const PGresult* result);

class PgSession final : public Session {
 public:
  // THROWS EngineError when the server cannot be reached or refuses the login.
  PgSession(std::string_view uri, const Login& login);
  // Statements are forgotten without a word to the server; closing the connection ends
  // them, and an open transaction, there.
  ~PgSession() override;

  EngineKind Kind() const override { return EngineKind::kPostgreSql; }
  Result Execute(std::string_view sql, const std::vector<base::Variant>& values) override;
  void ExecuteScript(std::string_view sql) override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return in_transaction_; }
  std::vector<ConstraintInfo> ListConstraints() override;

 private:
  PgStatement& Prepared(std::string_view sql, const std::vector<base::Variant>& values);
  // Inside a transaction, moves the statement savepoint past the last statement that
  // succeeded, so that a failure undoes the failing statement alone.
  void RenewSavepoint();
  // Raises the failure of `result` (null: of the connection), after undoing the failed
  // statement inside a transaction.
  [[noreturn]] void Fail(const PGresult* result, std::string_view sql);
  void FollowTransactionState();

  PGconn* conn_ = nullptr;
  StatementCache<PgStatement> cache_{kStatementCacheSize};
  unsigned next_statement_ = 0;
  bool in_transaction_ = false;
  bool savepoint_stale_ = false;  // a statement succeeded since the savepoint was set
  bool diagnosing_ = false;       // reading the catalog for an error report
};

// What the server said about a failure.
struct PgFailure {
  std::string sqlstate;  // empty when libpq itself failed (connection lost)
  std::string primary, detail, schema, table, column, constraint;  // UTF-8
  bool connection_bad = false;
};
PgFailure CaptureFailure(PGconn* conn, const PGresult* result);

// Raises the failure as a classified EngineError. `sql` is the failing statement's text, or
// empty for a commit. `read_constraints` gives the catalog when the classification needs it
// (the parent of a foreign key); it may throw, and is then not used.
[[noreturn]] void RaisePgError(
    const PgFailure& failure, std::string_view sql,
    const std::function<std::vector<ConstraintInfo>()>& read_constraints);

// The constraints of the current schema, read with the session's own statements.
// THROWS EngineError when the catalog cannot be read.
std::vector<ConstraintInfo> ReadConstraints(Session& session);

}  // namespace platform::dbserver::postgresql
