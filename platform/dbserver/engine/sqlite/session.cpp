/*
 * Keeps one SQLite connection and runs statements, scripts and transactions on it. A statement's
 * text is found in the cache or prepared, then bound, stepped to its end and reset before the
 * result goes back. A failure is captured from the connection before it becomes an EngineError,
 * because later calls on the connection overwrite what SQLite reports. The in_transaction_ flag
 * mirrors SQLite's autocommit state and is read again after statements and scripts, which may open
 * or end a transaction themselves.
 */
#include <string>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/sqlite/backend.h"

namespace platform::dbserver::sqlite {

SqliteSession::SqliteSession(std::string_view locator) {
  const std::string path(locator);
  const int rc = sqlite3_open_v2(
      path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    SqliteFailure failure = CaptureFailure(db_, rc);
    failure.message = "Cannot open the SQLite database " + path + ": " + failure.message;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    RaiseSqliteError(nullptr, failure, {}, nullptr);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kSqliteBusyTimeoutMs);
    // A memory database answers "memory" and stays so; every file gets the write-ahead log,
    // under which readers never wait for the writer. NORMAL is durable enough under WAL.
    QueryText(db_, "PRAGMA journal_mode = WAL");
    Control("PRAGMA synchronous = NORMAL");
    Control("PRAGMA foreign_keys = ON");
    if (QueryText(db_, "PRAGMA foreign_keys").at(0).at(0) != "1") {
      throw base::EDatabaseError("This SQLite build cannot enforce foreign keys");
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, so the connection is closed here.
    sqlite3_close_v2(db_);
    throw;
  }
}

SqliteSession::~SqliteSession() {
  cache_.Clear();  // statements before the connection that made them
  sqlite3_close_v2(db_);
}

SqliteStatement& SqliteSession::Prepared(std::string_view sql) {
  if (SqliteStatement* found = cache_.Find(sql)) return *found;
  auto statement = std::make_unique<SqliteStatement>(db_, sql);
  // Taken before the move empties the pointer; it stays valid only while the cache keeps the
  // statement.
  SqliteStatement& kept = *statement;
  cache_.Insert(std::string(sql), std::move(statement));  // a dropped one just finalises
  return kept;
}

Result SqliteSession::Execute(std::string_view sql, const std::vector<base::Variant>& values) {
  SqliteStatement& statement = Prepared(sql);
  statement.Bind(values);
  Result result;
  const int rc = statement.Run(result);
  if (rc != SQLITE_DONE) {
    const SqliteFailure failure = CaptureFailure(db_, rc);
    FollowTransactionState();
    try {
      RaiseSqliteError(db_, failure, sql, statement.Handle());
    } catch (...) {
      // Only now may the bindings go: the foreign-key diagnosis above runs the same statement
      // again with them.
      statement.Reset();
      throw;
    }
  }
  statement.Reset();
  FollowTransactionState();
  return result;
}

void SqliteSession::ExecuteScript(std::string_view sql) {
  // The savepoint makes the script one unit inside a transaction and out of one.
  Control("SAVEPOINT grade_script");
  const std::string script = base::AnsiToUtf8(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    const SqliteFailure failure = CaptureFailure(db_, rc);
    // ROLLBACK TO undoes the script but leaves the savepoint open, so RELEASE must follow to
    // remove it.
    sqlite3_exec(db_, "ROLLBACK TO grade_script; RELEASE grade_script", nullptr, nullptr, nullptr);
    FollowTransactionState();
    RaiseSqliteError(db_, failure, {}, nullptr);
  }
  // With no transaction around it, releasing the savepoint commits the script; inside one, the
  // changes wait for the outer commit.
  Control("RELEASE grade_script");
  FollowTransactionState();
}

void SqliteSession::Begin() {
  if (in_transaction_) throw base::EDatabaseError("A transaction is already open");
  // IMMEDIATE takes the write lock here, so a competing writer shows up now and not at the first
  // write.
  Control("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

void SqliteSession::Commit() {
  if (!in_transaction_) throw base::EDatabaseError("No transaction is open");
  const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    EngineError error = SqliteError(db_, CaptureFailure(db_, rc), {}, nullptr);
    // SQLite keeps the transaction open after a refused commit; the products, and
    // PostgreSQL, end it rolled back.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // This holds for every refusal, a busy database included, so the caller must redo the whole
    // transaction, not just the commit.
    in_transaction_ = false;
    throw error;
  }
  in_transaction_ = false;
}

void SqliteSession::Rollback() {
  if (!in_transaction_) throw base::EDatabaseError("No transaction is open");
  const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  const SqliteFailure failure = CaptureFailure(db_, rc);
  FollowTransactionState();
  // ROLLBACK also fails when SQLite has already ended the transaction itself; that is the wanted
  // state, so no error is raised.
  if (rc != SQLITE_OK && in_transaction_) RaiseSqliteError(db_, failure, {}, nullptr);
}

std::vector<ConstraintInfo> SqliteSession::ListConstraints() { return ReadConstraints(db_); }

void SqliteSession::Control(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RaiseSqliteError(db_, CaptureFailure(db_, rc), {}, nullptr);
}

}  // namespace platform::dbserver::sqlite
