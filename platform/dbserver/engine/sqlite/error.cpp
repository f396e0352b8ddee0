// SQLite result codes -> EngineError. SQLite says less than the stand-ins must report:
//
//   unique      "UNIQUE constraint failed: T.a, T.b": table and columns, no name. The name
//               is that of the key of T with exactly these columns (from the table text,
//               constraints.cpp), or of the unique index on them.
//   not null    "NOT NULL constraint failed: T.c": all there is to say.
//   check       "CHECK constraint failed: NAME" (or the expression, when unnamed): no table;
//               the table is the one that declares the check, or the one being written.
//   foreign key "FOREIGN KEY constraint failed": nothing at all. The failed statement is run
//               once more under a savepoint with foreign keys deferred, so that it completes,
//               and PRAGMA foreign_key_check names the rows that break a key (child table,
//               parent table, the key's number in the child's foreign-key list); then the
//               savepoint is rolled back. The key's columns and parent, matched against the
//               foreign keys of the table text, give its name. The side follows from the
//               statement: an INSERT (or an UPDATE of the child) lacks a parent, a DELETE
//               (or an UPDATE of the parent) leaves children. A failure at COMMIT (deferred
//               keys) checks every table. This assumes the database broke no key before the
//               statement, which holds while foreign keys stay on.
#include <algorithm>
#include <optional>

#include "platform/base/text.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/sqlite/backend.h"

namespace platform::dbserver::sqlite {
namespace {

struct CodeEntry {
  int code;
  const char* name;
  ErrorKind kind;
};

// Extended codes first: a code is looked up whole, then by its primary part.
constexpr CodeEntry kCodes[] = {
    {SQLITE_CONSTRAINT_PRIMARYKEY, "SQLITE_CONSTRAINT_PRIMARYKEY", ErrorKind::kUniqueViolation},
    {SQLITE_CONSTRAINT_UNIQUE, "SQLITE_CONSTRAINT_UNIQUE", ErrorKind::kUniqueViolation},
    {SQLITE_CONSTRAINT_ROWID, "SQLITE_CONSTRAINT_ROWID", ErrorKind::kUniqueViolation},
    {SQLITE_CONSTRAINT_NOTNULL, "SQLITE_CONSTRAINT_NOTNULL", ErrorKind::kNotNullViolation},
    {SQLITE_CONSTRAINT_FOREIGNKEY, "SQLITE_CONSTRAINT_FOREIGNKEY",
     ErrorKind::kForeignKeyMissingParent},
    {SQLITE_CONSTRAINT_CHECK, "SQLITE_CONSTRAINT_CHECK", ErrorKind::kCheckViolation},
    {SQLITE_CONSTRAINT_TRIGGER, "SQLITE_CONSTRAINT_TRIGGER", ErrorKind::kOther},
    {SQLITE_BUSY_SNAPSHOT, "SQLITE_BUSY_SNAPSHOT", ErrorKind::kOther},
    {SQLITE_CONSTRAINT, "SQLITE_CONSTRAINT", ErrorKind::kOther},
    {SQLITE_ERROR, "SQLITE_ERROR", ErrorKind::kOther},
    {SQLITE_BUSY, "SQLITE_BUSY", ErrorKind::kOther},
    {SQLITE_LOCKED, "SQLITE_LOCKED", ErrorKind::kOther},
    {SQLITE_NOMEM, "SQLITE_NOMEM", ErrorKind::kOther},
    {SQLITE_READONLY, "SQLITE_READONLY", ErrorKind::kOther},
    {SQLITE_INTERRUPT, "SQLITE_INTERRUPT", ErrorKind::kOther},
    {SQLITE_IOERR, "SQLITE_IOERR", ErrorKind::kOther},
    {SQLITE_CORRUPT, "SQLITE_CORRUPT", ErrorKind::kOther},
    {SQLITE_FULL, "SQLITE_FULL", ErrorKind::kOther},
    {SQLITE_CANTOPEN, "SQLITE_CANTOPEN", ErrorKind::kOther},
    {SQLITE_SCHEMA, "SQLITE_SCHEMA", ErrorKind::kOther},
    {SQLITE_TOOBIG, "SQLITE_TOOBIG", ErrorKind::kOther},
    {SQLITE_MISMATCH, "SQLITE_MISMATCH", ErrorKind::kOther},
    {SQLITE_MISUSE, "SQLITE_MISUSE", ErrorKind::kOther},
    {SQLITE_RANGE, "SQLITE_RANGE", ErrorKind::kOther},
    {SQLITE_NOTADB, "SQLITE_NOTADB", ErrorKind::kOther},
    {SQLITE_PERM, "SQLITE_PERM", ErrorKind::kOther},
    {SQLITE_AUTH, "SQLITE_AUTH", ErrorKind::kOther},
};

const CodeEntry* FindCode(int code) {
  for (const CodeEntry& e : kCodes) {
    if (e.code == code) return &e;
  }
  for (const CodeEntry& e : kCodes) {
    if (e.code == (code & 0xff)) return &e;
  }
  return nullptr;
}

bool SameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  std::vector<std::string> x, y;
  for (const auto& s : a) x.push_back(base::UpperCase(s));
  for (const auto& s : b) y.push_back(base::UpperCase(s));
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// "T.a, T.b" -> table T, columns a and b.
void ReadColumnList(std::string_view list, EngineErrorInfo& info) {
  while (!list.empty()) {
    const std::size_t comma = list.find(", ");
    const std::string_view item = list.substr(0, comma);
    const std::size_t dot = item.rfind('.');
    if (dot != std::string_view::npos) {
      info.table = std::string(item.substr(0, dot));
      info.columns.emplace_back(item.substr(dot + 1));
    }
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
}

std::optional<std::string_view> AfterPrefix(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return text.substr(prefix.size());
}

std::string UniqueKeyName(sqlite3* db, const EngineErrorInfo& info) {
  for (const ConstraintInfo& c : ReadConstraints(db)) {
    if ((c.type == ConstraintType::kPrimaryKey || c.type == ConstraintType::kUnique) &&
        base::SameText(c.table, info.table) && SameColumns(c.columns, info.columns)) {
      return c.name;
    }
  }
  for (const auto& index :
       QueryText(db, "SELECT name FROM pragma_index_list(?1) WHERE \"unique\" AND origin = 'c'",
                 {info.table})) {
    std::vector<std::string> columns;
    for (const auto& row :
         QueryText(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {index[0]})) {
      columns.push_back(row[0]);
    }
    if (SameColumns(columns, info.columns)) return index[0];
  }
  return {};
}

void ResolveCheck(sqlite3* db, const StatementTarget& target, EngineErrorInfo& info,
                  std::string_view named) {
  info.table = target.table;
  for (const ConstraintInfo& c : ReadConstraints(db)) {
    if (c.type != ConstraintType::kCheck || !base::SameText(c.name, named)) continue;
    const bool on_target = target.table.empty() || base::SameText(c.table, target.table);
    if (on_target || info.constraint.empty()) {
      info.constraint = c.name;
      info.table = c.table;
    }
    if (on_target) return;
  }
}

struct Violation {
  std::string child, parent;
  std::string key_number;
};

std::vector<Violation> CheckForeignKeys(sqlite3* db, const std::vector<std::string>& tables) {
  std::vector<Violation> found;
  const auto collect = [&](const std::vector<std::vector<std::string>>& rows) {
    for (const auto& r : rows) found.push_back({r[0], r[2], r[3]});
  };
  if (tables.empty()) {
    collect(QueryText(db, "SELECT \"table\", rowid, parent, fkid FROM pragma_foreign_key_check"));
  }
  for (const std::string& t : tables) {
    collect(QueryText(
        db, "SELECT \"table\", rowid, parent, fkid FROM pragma_foreign_key_check(?1) LIMIT 1",
        {t}));
  }
  return found;
}

// Runs the refused statement again with foreign keys deferred, and lists what it breaks.
std::vector<Violation> ProbeForeignKeys(sqlite3* db, const StatementTarget& target,
                                        const std::vector<ConstraintInfo>& constraints,
                                        sqlite3_stmt* rerun) {
  std::vector<std::string> tables;
  if (target.verb != StatementVerb::kOther) {
    tables.push_back(target.table);
    for (const ConstraintInfo& c : constraints) {
      if (c.type == ConstraintType::kForeignKey && base::SameText(c.parent_table, target.table) &&
          std::find(tables.begin(), tables.end(), c.table) == tables.end()) {
        tables.push_back(c.table);
      }
    }
  }
  if (rerun == nullptr) return CheckForeignKeys(db, tables);
  if (sqlite3_exec(db, "SAVEPOINT grade_fk_probe", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return {};
  }
  std::vector<Violation> found;
  sqlite3_exec(db, "PRAGMA defer_foreign_keys = ON", nullptr, nullptr, nullptr);
  sqlite3_reset(rerun);
  while (sqlite3_step(rerun) == SQLITE_ROW) {
  }
  sqlite3_reset(rerun);
  try {
    found = CheckForeignKeys(db, tables);
  } catch (const EngineError&) {
    found.clear();
  }
  sqlite3_exec(db, "PRAGMA defer_foreign_keys = OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "ROLLBACK TO grade_fk_probe; RELEASE grade_fk_probe", nullptr, nullptr, nullptr);
  return found;
}

void ResolveForeignKey(sqlite3* db, const StatementTarget& target, sqlite3_stmt* rerun,
                       EngineErrorInfo& info) {
  const std::vector<ConstraintInfo> constraints = ReadConstraints(db);
  const std::vector<Violation> violations = ProbeForeignKeys(db, target, constraints, rerun);
  if (violations.empty()) return;
  // The violation the statement itself stands for: on the written table for a missing
  // parent, on a child of it for a remaining child.
  const Violation* chosen = &violations.front();
  bool missing_parent = true;
  if (target.verb == StatementVerb::kDelete) {
    missing_parent = false;
  } else if (target.verb == StatementVerb::kUpdate) {
    missing_parent = base::SameText(chosen->child, target.table);
  }
  info.kind =
      missing_parent ? ErrorKind::kForeignKeyMissingParent : ErrorKind::kForeignKeyExistingChild;
  info.table = chosen->child;
  info.parent_table = chosen->parent;
  std::vector<std::string> columns;
  for (const auto& row : QueryText(db,
                                   "SELECT \"from\" FROM pragma_foreign_key_list(?1) WHERE id = "
                                   "CAST(?2 AS INTEGER) ORDER BY seq",
                                   {chosen->child, chosen->key_number})) {
    columns.push_back(row[0]);
  }
  for (const ConstraintInfo& c : constraints) {
    if (c.type == ConstraintType::kForeignKey && base::SameText(c.table, chosen->child) &&
        base::SameText(c.parent_table, chosen->parent) && SameColumns(c.columns, columns)) {
      info.constraint = c.name;
      info.columns = c.columns;
      return;
    }
  }
}

}  // namespace

SqliteFailure CaptureFailure(sqlite3* db, int code) {
  SqliteFailure failure;
  failure.code = db ? sqlite3_extended_errcode(db) : code;
  if ((failure.code & 0xff) != (code & 0xff)) failure.code = code;
  failure.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return failure;
}

EngineError SqliteError(sqlite3* db, const SqliteFailure& failure, std::string_view sql,
                        sqlite3_stmt* rerun) {
  EngineErrorInfo info;
  const CodeEntry* entry = FindCode(failure.code);
  info.engine_code = entry ? entry->name : "SQLITE_" + std::to_string(failure.code);
  info.kind = entry ? entry->kind : ErrorKind::kOther;
  const std::string_view message = failure.message;
  const StatementTarget target = FindStatementTarget(sql);
  // Recovering names reads the schema; a failure there leaves the names empty and must
  // not hide the refusal being reported.
  try {
    switch (info.kind) {
      case ErrorKind::kUniqueViolation:
        if (auto list = AfterPrefix(message, "UNIQUE constraint failed: ")) {
          ReadColumnList(*list, info);
          if (db) info.constraint = UniqueKeyName(db, info);
        }
        break;
      case ErrorKind::kNotNullViolation:
        if (auto list = AfterPrefix(message, "NOT NULL constraint failed: ")) {
          ReadColumnList(*list, info);
        }
        break;
      case ErrorKind::kCheckViolation:
        if (auto named = AfterPrefix(message, "CHECK constraint failed: "); named && db) {
          ResolveCheck(db, target, info, *named);
        }
        break;
      case ErrorKind::kForeignKeyMissingParent:
        if (db) ResolveForeignKey(db, target, rerun, info);
        break;
      default:
        break;
    }
  } catch (const EngineError&) {
  }
  return EngineError(failure.code, base::Utf8ToAnsi(failure.message), std::move(info));
}

}  // namespace platform::dbserver::sqlite
