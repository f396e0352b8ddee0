/*
 * Lists the keys, foreign keys and checks of the current schema, with one catalog query whose rows
 * become ConstraintInfo entries. SplitNames takes apart the column lists that the query joins in
 * key order. The query goes through Session::Execute, so on a PgSession it uses the statement
 * cache and the savepoint. PgSession::Fail reads it for a foreign-key refusal only after rolling
 * back, since an aborted transaction refuses queries.
 */
#include <algorithm>

#include "platform/base/text.h"
#include "platform/dbserver/engine/postgresql/backend.h"

namespace platform::dbserver::postgresql {
namespace {

// Column lists come joined with the unit separator, which no column name holds.
constexpr const char* kConstraintQuery = R"(
SELECT c.contype, c.conname, t.relname,
       (SELECT string_agg(a.attname, chr(31) ORDER BY k.i)
          FROM unnest(c.conkey) WITH ORDINALITY AS k(n, i)
          JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.n),
       p.relname,
       (SELECT string_agg(a.attname, chr(31) ORDER BY k.i)
          FROM unnest(c.confkey) WITH ORDINALITY AS k(n, i)
          JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.n)
  FROM pg_constraint c
  JOIN pg_class t ON t.oid = c.conrelid
  JOIN pg_namespace n ON n.oid = t.relnamespace
  LEFT JOIN pg_class p ON p.oid = c.confrelid
 WHERE n.nspname = current_schema() AND c.contype IN ('p', 'u', 'f', 'c'))";

// Null, as for a parent list without a foreign key, gives no names; "a\x1fb" gives "a" and "b".
std::vector<std::string> SplitNames(const base::Variant& joined) {
  std::vector<std::string> names;
  if (joined.IsNull()) return names;
  const std::string s = joined.AsString();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find('\x1f', start);
    names.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

// The query admits only p, u, f and c, so the default means c; a letter added there needs a case
// here.
ConstraintType TypeOfCode(const std::string& code) {
  switch (code.empty() ? ' ' : code[0]) {
    case 'p':
      return ConstraintType::kPrimaryKey;
    case 'u':
      return ConstraintType::kUnique;
    case 'f':
      return ConstraintType::kForeignKey;
    default:
      return ConstraintType::kCheck;
  }
}

}  // namespace

std::vector<ConstraintInfo> ReadConstraints(Session& session) {
  std::vector<ConstraintInfo> all;
  for (const Row& row : session.Execute(kConstraintQuery).rows) {
    ConstraintInfo& c = all.emplace_back();
    c.type = TypeOfCode(row[0].AsString());
    c.name = row[1].AsString();
    c.table = row[2].AsString();
    if (c.type != ConstraintType::kCheck) c.columns = SplitNames(row[3]);
    if (c.type == ConstraintType::kForeignKey) {
      c.parent_table = row[4].AsString();
      c.parent_columns = SplitNames(row[5]);
    }
  }
  // The query has no ORDER BY, so sorting regardless of case makes the order repeatable.
  std::sort(all.begin(), all.end(), [](const ConstraintInfo& a, const ConstraintInfo& b) {
    const std::string ta = base::UpperCase(a.table), tb = base::UpperCase(b.table);
    return ta != tb ? ta < tb : base::UpperCase(a.name) < base::UpperCase(b.name);
  });
  return all;
}

}  // namespace platform::dbserver::postgresql
