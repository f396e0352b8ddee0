// The engines under the database stand-ins: one interface over SQLite (libsqlite3, embedded,
// a file) and PostgreSQL (libpq, a server). The layers above speak only this interface; the
// native headers stay inside engine/sqlite/ and engine/postgresql/.
//
// CALL PROTOCOL
//
//  1. Open. OpenSession(locator, login) connects and returns the session, which owns the
//     native connection and every statement prepared on it. The locator says which engine:
//       - "postgresql://..." or "postgres://..." (any letter case): a libpq connection URI,
//         e.g. "postgresql://grade@db.example/grade?host=/run/pg&port=5433". The login's
//         user and password, when given, take precedence over those of the URI, so that a
//         password need not be written into the locator.
//       - anything else: SQLite. A file path (created when missing), ":memory:" (a private
//         database that lives as long as the session) or an SQLite "file:" URI. The login
//         is ignored.
//     Every SQLite session runs with the write-ahead log (files only), a busy time-out of
//     kSqliteBusyTimeoutMs and foreign keys enforced. Every PostgreSQL session speaks UTF-8
//     and ISO dates, and runs without JIT compilation (which costs the system's short
//     statements more than it saves).
//
//  2. Statements. Execute(text, values) runs one statement and returns its rows, all read.
//     Parameters are written $1, $2, ... on both engines; values[k - 1] is bound to $k, and
//     every number from 1 to values.size() must occur in the text (a number may occur more
//     than once). The session prepares a text once and keeps it, by its text, for later
//     calls (kStatementCacheSize texts, least recently used dropped first).
//     ExecuteScript(text) runs several statements without parameters (schema scripts) as
//     one unit: all or nothing. Transactions are begun and ended with 3; a BEGIN, COMMIT
//     or ROLLBACK that comes as a statement text anyway is followed as if it had.
//
//  3. Transactions. Begin, then Commit or Rollback. Outside a transaction every statement
//     commits by itself. Inside one, a statement that fails undoes only its own effect and
//     the transaction stays open with everything done before it, as Oracle and SQL Server
//     behave (on PostgreSQL each statement runs under a savepoint). A Commit that fails
//     leaves the transaction rolled back, on both engines. SQLite transactions take the
//     write lock when they begin (BEGIN IMMEDIATE), so two writers never deadlock on a lock
//     upgrade; the second waits up to the busy time-out.
//
//  4. Close. Destroying the session finalises its statements and closes the connection; an
//     open transaction is rolled back. Destruction never throws.
//
// VALUES. Parameters and row values are base::Variant: null (empty binds as null too),
// integer (64-bit), float (64-bit), text (Windows-1252 here, UTF-8 in the engine: converted
// at this edge both ways), date-time (TDateTime) and bytes. Booleans, arrays and data
// packets are refused. Storage, the same meaning on both engines:
//   - numbers of the products' NUMBER columns: DOUBLE PRECISION (SQLite REAL affinity,
//     PostgreSQL float8), read back as floats;
//   - date-times: PostgreSQL timestamp(3); SQLite text "YYYY-MM-DD HH:MM:SS.mmm" (local
//     time, milliseconds always written), which sorts and compares like the time itself.
//     Seconds and milliseconds are kept;
//   - texts compare and sort by their bytes (SQLite BINARY, PostgreSQL COLLATE "C").
// On PostgreSQL a parameter takes the type its place in the statement asks for, as the
// products convert values implicitly (the text '12' compared with a number is 12); where
// the place leaves the type open, the value's own kind decides. Bytes are for bytes columns.
//
// COLUMN TYPES. PostgreSQL reports the type of every result column. SQLite reports the
// declared type of columns read straight from a table; for an expression the type is that
// of its first non-null value (kUnknown when all are null), and a date-time computed by an
// expression reads as its text.
//
// ERRORS. Everything the engine refuses is an EngineError (engine_error.h), classified in
// one place per engine. Misuse of this interface (Begin twice, a refused value kind, a
// missing parameter value) is a base::EDatabaseError.
//
// THREADS. A session, and everything it returns, belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"

namespace platform::dbserver {

enum class EngineKind : std::uint8_t { kSqlite, kPostgreSql };

inline constexpr int kSqliteBusyTimeoutMs = 10000;
inline constexpr std::size_t kStatementCacheSize = 256;

// The kind of the values of a result column; a value is null or of this kind.
enum class ColumnType : std::uint8_t { kUnknown, kInteger, kFloat, kText, kDateTime, kBytes };

struct ColumnInfo {
  std::string name;  // as the engine reports it (PostgreSQL folds unquoted names to lower case)
  ColumnType type = ColumnType::kUnknown;
};

using Row = std::vector<base::Variant>;

struct Result {
  std::vector<ColumnInfo> columns;  // empty for statements without rows
  std::vector<Row> rows;
  std::int64_t rows_affected = 0;  // rows written by INSERT, UPDATE or DELETE
};

// A key, foreign key or check as the engine knows it, for catalogs and error reports.
enum class ConstraintType : std::uint8_t { kPrimaryKey, kUnique, kForeignKey, kCheck };

struct ConstraintInfo {
  ConstraintType type = ConstraintType::kPrimaryKey;
  std::string name;   // empty when the schema gave none
  std::string table;  // the table that holds the constraint (the child of a foreign key)
  std::vector<std::string> columns;
  std::string parent_table;  // foreign keys only
  std::vector<std::string> parent_columns;
};

struct Login {
  std::string user;
  std::string password;
};

// One connection to one database. See the call protocol above.
class Session {
 public:
  virtual ~Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  virtual EngineKind Kind() const = 0;

  // Runs one statement with values for $1..$n and returns all its rows.
  // THROWS EngineError when the engine refuses the statement (nothing of it remains), and
  // base::EDatabaseError when the text holds no statement or more than one, a value is
  // missing or unused, or a value's kind cannot be bound.
  virtual Result Execute(std::string_view sql, const std::vector<base::Variant>& values = {}) = 0;

  // Runs statements separated by semicolons, without parameters, all or nothing.
  // THROWS EngineError for the first statement the engine refuses.
  virtual void ExecuteScript(std::string_view sql) = 0;

  // REQUIRES: no transaction open. THROWS base::EDatabaseError otherwise, EngineError when
  // the engine cannot start one (SQLite: the write lock stayed taken past the time-out).
  virtual void Begin() = 0;
  // REQUIRES: a transaction open. THROWS EngineError when the engine refuses the commit;
  // the transaction is then rolled back.
  virtual void Commit() = 0;
  // REQUIRES: a transaction open.
  virtual void Rollback() = 0;
  // False also after the engine ended a transaction on its own (SQLite does for a full
  // disk, an I/O error or a trigger's RAISE(ROLLBACK)).
  virtual bool InTransaction() const = 0;

  // The primary keys, unique keys, foreign keys and checks of the tables in the session's
  // schema (PostgreSQL: the first schema of the search path), ordered by table and name.
  virtual std::vector<ConstraintInfo> ListConstraints() = 0;

 protected:
  Session() = default;
};

// Opens a session on the engine the locator names (see the call protocol).
// THROWS EngineError when the engine cannot open it, base::EDatabaseError for an empty locator.
std::unique_ptr<Session> OpenSession(std::string_view locator, const Login& login = {});

// The engine a locator names.
EngineKind LocatorEngine(std::string_view locator);

}  // namespace platform::dbserver
