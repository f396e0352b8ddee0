// Inside the SQLite back end: the classes and routines its files share. Nothing outside
// engine/sqlite/ includes this header (it is the only place sqlite3.h may be seen from).
//
//   session.cpp      SqliteSession: opening, transactions, the statement cache
//   statement.cpp    SqliteStatement: preparing, binding $n, reading rows and column types
//   error.cpp        SQLite result codes -> EngineError, recovering what SQLite leaves out
//   constraints.cpp  the keys, foreign keys and checks, read from the stored table texts
//   factory.cpp      OpenSqliteSession
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/statement_cache.h"
#include "platform/dbserver/engine/statement_target.h"

namespace platform::dbserver::sqlite {

// One prepared statement of a session. Owned by the session's cache; finalised on
// destruction, which must come before the connection closes.
class SqliteStatement {
 public:
  // THROWS EngineError when SQLite refuses the text; base::EDatabaseError when the text
  // holds no statement or more than one, or placeholders other than $1..$n without gaps.
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // THROWS base::EDatabaseError when the number of values differs from the placeholders or a
  // value's kind cannot be bound. The earlier bindings are gone in any case.
  void Bind(const std::vector<base::Variant>& values);

  // Steps to the end. Returns SQLITE_DONE with every row in `result`, or the failing
  // result code, with the statement reset and its bindings kept (so that the error path
  // can run it again). THROWS base::EDatabaseError for a stored value its column's
  // declared type cannot hold (a date-time column holding other text).
  int Run(Result& result);

  // Back to the start, without bindings.
  void Reset();

  sqlite3_stmt* Handle() const { return stmt_; }
  const StatementTarget& Target() const { return target_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  StatementTarget target_;
  // For each SQLite parameter index (from 1), the $n it stands for.
  std::vector<int> number_of_index_;
  int value_count_ = 0;
};

class SqliteSession final : public Session {
 public:
  // THROWS EngineError when the database cannot be opened or prepared for use.
  explicit SqliteSession(std::string_view locator);
  // Statements are finalised first, then the connection is closed (rolling back).
  ~SqliteSession() override;

  EngineKind Kind() const override { return EngineKind::kSqlite; }
  Result Execute(std::string_view sql, const std::vector<base::Variant>& values) override;
  void ExecuteScript(std::string_view sql) override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return in_transaction_; }
  std::vector<ConstraintInfo> ListConstraints() override;

 private:
  SqliteStatement& Prepared(std::string_view sql);
  // Runs a statement of the session's own (BEGIN, SAVEPOINT ...).
  // THROWS EngineError when SQLite refuses it.
  void Control(const char* sql);
  // The engine may end a transaction by itself; the session follows it.
  void FollowTransactionState() { in_transaction_ = sqlite3_get_autocommit(db_) == 0; }

  sqlite3* db_ = nullptr;
  StatementCache<SqliteStatement> cache_{kStatementCacheSize};
  bool in_transaction_ = false;
};

// What SQLite said about a failure, read before anything else can overwrite it.
struct SqliteFailure {
  int code = SQLITE_ERROR;  // extended result code
  std::string message;      // UTF-8, as SQLite gives it
};
SqliteFailure CaptureFailure(sqlite3* db, int code);

// The failure as an EngineError, classified, with the constraint's name and tables
// recovered where SQLite leaves them out: to be made while the database still shows the
// failure (a refused commit: before the rollback). `sql` is the failing statement's text,
// or empty for a failure not tied to one statement (a commit). `rerun` is the failed
// statement itself, still bound, or null: the foreign-key diagnosis runs it again (and
// undoes it).
EngineError SqliteError(sqlite3* db, const SqliteFailure& failure, std::string_view sql,
                        sqlite3_stmt* rerun);
[[noreturn]] inline void RaiseSqliteError(sqlite3* db, const SqliteFailure& failure,
                                          std::string_view sql, sqlite3_stmt* rerun) {
  throw SqliteError(db, failure, sql, rerun);
}

// The rows of a statement of the back end's own (pragmas, the schema table), every value
// as text (null as empty), with text arguments bound to ?1, ?2, ...
// THROWS EngineError when SQLite refuses it.
std::vector<std::vector<std::string>> QueryText(sqlite3* db, std::string_view sql,
                                                const std::vector<std::string>& args = {});

// The constraints of every table, from the table texts SQLite keeps (it keeps the names of
// keys and foreign keys nowhere else). THROWS EngineError when the schema cannot be read.
std::vector<ConstraintInfo> ReadConstraints(sqlite3* db);

}  // namespace platform::dbserver::sqlite
