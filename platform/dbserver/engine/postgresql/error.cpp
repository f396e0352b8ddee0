// SQLSTATEs -> EngineError. The server names the constraint, its table and, for NOT NULL,
// the column in fields of their own. Two things it leaves to be inferred:
//   - the side of a foreign-key refusal: both sides report SQLSTATE 23503 and the child
//     table, and only the message text (in the server's language) says which. The side
//     follows from the statement instead: writing the child table lacks a parent, a DELETE
//     or an UPDATE of another table (the parent) leaves children. A refusal at COMMIT
//     (deferred keys) has no statement; the English message decides there, else the
//     missing parent is assumed;
//   - the parent table of a foreign key, read from the catalog by the constraint's name.
#include <algorithm>

#include "platform/base/text.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/postgresql/backend.h"
#include "platform/dbserver/engine/statement_target.h"

namespace platform::dbserver::postgresql {
namespace {

struct StateEntry {
  const char* sqlstate;
  ErrorKind kind;
};

constexpr StateEntry kStates[] = {
    {"23505", ErrorKind::kUniqueViolation},
    {"23502", ErrorKind::kNotNullViolation},
    {"23503", ErrorKind::kForeignKeyMissingParent},
    {"23514", ErrorKind::kCheckViolation},
};

// The server's own integer for a SQLSTATE (MAKE_SQLSTATE): six bits a character, the
// first character in the lowest bits.
int EncodeSqlstate(std::string_view state) {
  if (state.size() != 5) return 0;
  int code = 0;
  for (std::size_t i = 0; i < 5; ++i) code |= ((state[i] - '0') & 0x3F) << (6 * i);
  return code;
}

std::string Field(const PGresult* r, int field) {
  const char* v = PQresultErrorField(r, field);
  return v ? v : "";
}

std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

ErrorKind ForeignKeySide(const PgFailure& failure, std::string_view sql) {
  const StatementTarget target = FindStatementTarget(sql);
  switch (target.verb) {
    case StatementVerb::kInsert:
      return ErrorKind::kForeignKeyMissingParent;
    case StatementVerb::kDelete:
      return ErrorKind::kForeignKeyExistingChild;
    case StatementVerb::kUpdate:
      return base::SameText(target.table, failure.table) ? ErrorKind::kForeignKeyMissingParent
                                                         : ErrorKind::kForeignKeyExistingChild;
    case StatementVerb::kOther:
      break;
  }
  return failure.primary.starts_with("update or delete on table")
             ? ErrorKind::kForeignKeyExistingChild
             : ErrorKind::kForeignKeyMissingParent;
}

}  // namespace

PgFailure CaptureFailure(PGconn* conn, const PGresult* r) {
  PgFailure f;
  if (r != nullptr) {
    f.sqlstate = Field(r, PG_DIAG_SQLSTATE);
    f.primary = Field(r, PG_DIAG_MESSAGE_PRIMARY);
    f.detail = Field(r, PG_DIAG_MESSAGE_DETAIL);
    f.schema = Field(r, PG_DIAG_SCHEMA_NAME);
    f.table = Field(r, PG_DIAG_TABLE_NAME);
    f.column = Field(r, PG_DIAG_COLUMN_NAME);
    f.constraint = Field(r, PG_DIAG_CONSTRAINT_NAME);
    if (f.primary.empty()) f.primary = TrimEnd(PQresultErrorMessage(r));
  }
  if (f.primary.empty() && conn != nullptr) f.primary = TrimEnd(PQerrorMessage(conn));
  if (f.primary.empty()) f.primary = "The PostgreSQL client library failed";
  f.connection_bad = conn == nullptr || PQstatus(conn) == CONNECTION_BAD;
  if (f.sqlstate.empty() && f.connection_bad) f.sqlstate = "08006";  // connection failure
  return f;
}

void RaisePgError(const PgFailure& failure, std::string_view sql,
                  const std::function<std::vector<ConstraintInfo>()>& read_constraints) {
  EngineErrorInfo info;
  info.engine_code = failure.sqlstate;
  const auto entry = std::find_if(std::begin(kStates), std::end(kStates), [&](const StateEntry& e) {
    return failure.sqlstate == e.sqlstate;
  });
  info.kind = entry == std::end(kStates) ? ErrorKind::kOther : entry->kind;
  info.constraint = base::Utf8ToAnsi(failure.constraint);
  info.table = base::Utf8ToAnsi(failure.table);
  if (!failure.column.empty()) info.columns.push_back(base::Utf8ToAnsi(failure.column));
  info.detail = base::Utf8ToAnsi(failure.detail);
  if (info.kind == ErrorKind::kForeignKeyMissingParent) {
    info.kind = ForeignKeySide(failure, sql);
    if (read_constraints) {
      try {
        for (const ConstraintInfo& c : read_constraints()) {
          if (c.type == ConstraintType::kForeignKey && c.name == info.constraint &&
              c.table == info.table) {
            info.parent_table = c.parent_table;
            info.columns = c.columns;
          }
        }
      } catch (const base::Exception&) {
        // The catalog is extra information; the refusal is reported all the same.
      }
    }
  }
  throw EngineError(EncodeSqlstate(failure.sqlstate), base::Utf8ToAnsi(failure.primary),
                    std::move(info));
}

}  // namespace platform::dbserver::postgresql
