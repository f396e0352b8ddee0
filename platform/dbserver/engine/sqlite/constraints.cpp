// The constraints of an SQLite database, read from the CREATE TABLE texts that SQLite keeps
// in its schema table: SQLite discards the names of keys and foreign keys once it has
// parsed them, and the stand-ins report constraints by name. The reader knows the table
// and column constraint clauses of CREATE TABLE and skips everything else (types, defaults,
// collations, conflict clauses, expressions).
#include <algorithm>

#include "platform/base/text.h"
#include "platform/dbserver/engine/sql_text.h"
#include "platform/dbserver/engine/sqlite/backend.h"

namespace platform::dbserver::sqlite {
namespace {

struct Token {
  enum Kind { kWord, kQuoted, kString, kPunct } kind;
  std::string text;  // a quoted name without its quotes
};

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  for (std::size_t i = SkipBlanksAndComments(sql); i < sql.size();
       i = SkipBlanksAndComments(sql, i)) {
    const char c = sql[i];
    if (c == '"' || c == '`' || c == '[' || c == '\'') {
      const Token::Kind kind = c == '\'' ? Token::kString : Token::kQuoted;
      tokens.push_back({kind, ReadQuoted(sql, i)});
    } else if (IsWordChar(c)) {
      const std::size_t start = i;
      while (i < sql.size() && IsWordChar(sql[i])) ++i;
      tokens.push_back({Token::kWord, std::string(sql.substr(start, i - start))});
    } else {
      tokens.push_back({Token::kPunct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

using Tokens = std::vector<Token>;

bool IsKeyword(const Tokens& t, std::size_t i, const char* word) {
  return i < t.size() && t[i].kind == Token::kWord && base::SameText(t[i].text, word);
}
bool IsPunct(const Tokens& t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == Token::kPunct && t[i].text[0] == c;
}

// From an opening parenthesis at `i` to just past its closing one.
std::size_t SkipGroup(const Tokens& t, std::size_t i) {
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')') && --depth == 0) return i + 1;
  }
  return i;
}

// "(a COLLATE x DESC, b)" at `i`: the first name of each item. Moves `i` past the list.
std::vector<std::string> ColumnList(const Tokens& t, std::size_t& i) {
  std::vector<std::string> columns;
  if (!IsPunct(t, i, '(')) return columns;
  const std::size_t end = SkipGroup(t, i);
  bool item_start = true;
  for (std::size_t k = i + 1; k + 1 < end; ++k) {
    if (IsPunct(t, k, ',')) {
      item_start = true;
    } else if (IsPunct(t, k, '(')) {
      k = SkipGroup(t, k) - 1;
    } else if (item_start) {
      columns.push_back(t[k].text);
      item_start = false;
    }
  }
  i = end;
  return columns;
}

// "REFERENCES parent [(cols)]" at `i`.
void ReadReference(const Tokens& t, std::size_t i, ConstraintInfo& c) {
  if (!IsKeyword(t, i, "REFERENCES") || i + 1 >= t.size()) return;
  c.parent_table = t[i + 1].text;
  i += 2;
  c.parent_columns = ColumnList(t, i);
}

// One item of the table body: a table constraint, or a column with its constraints.
void ReadDefinition(const Tokens& t, const std::string& table, std::vector<ConstraintInfo>& out) {
  std::size_t i = 0;
  std::string name;
  if (IsKeyword(t, i, "CONSTRAINT") && t.size() > 1) {
    name = t[1].text;
    i = 2;
  }
  const auto add = [&](ConstraintType type) -> ConstraintInfo& {
    ConstraintInfo& c = out.emplace_back();
    c.type = type;
    c.name = std::exchange(name, {});
    c.table = table;
    return c;
  };
  if (IsKeyword(t, i, "PRIMARY") && IsKeyword(t, i + 1, "KEY")) {
    i += 2;
    add(ConstraintType::kPrimaryKey).columns = ColumnList(t, i);
    return;
  }
  if (IsKeyword(t, i, "UNIQUE")) {
    ++i;
    add(ConstraintType::kUnique).columns = ColumnList(t, i);
    return;
  }
  if (IsKeyword(t, i, "CHECK")) {
    add(ConstraintType::kCheck);
    return;
  }
  if (IsKeyword(t, i, "FOREIGN") && IsKeyword(t, i + 1, "KEY")) {
    i += 2;
    ConstraintInfo& c = add(ConstraintType::kForeignKey);
    c.columns = ColumnList(t, i);
    ReadReference(t, i, c);
    return;
  }
  if (i != 0 || t.empty()) return;
  // A column: its name, a type, then constraints in any order.
  const std::string column = t[0].text;
  for (i = 1; i < t.size(); ++i) {
    if (IsKeyword(t, i, "CONSTRAINT") && i + 1 < t.size()) {
      name = t[++i].text;
    } else if (IsKeyword(t, i, "PRIMARY")) {
      add(ConstraintType::kPrimaryKey).columns = {column};
    } else if (IsKeyword(t, i, "UNIQUE")) {
      add(ConstraintType::kUnique).columns = {column};
    } else if (IsKeyword(t, i, "CHECK")) {
      add(ConstraintType::kCheck);
    } else if (IsKeyword(t, i, "REFERENCES")) {
      ConstraintInfo& c = add(ConstraintType::kForeignKey);
      c.columns = {column};
      ReadReference(t, i, c);
    } else if (IsKeyword(t, i, "NOT") || IsKeyword(t, i, "NULL") || IsKeyword(t, i, "DEFAULT") ||
               IsKeyword(t, i, "COLLATE") || IsKeyword(t, i, "GENERATED")) {
      name.clear();  // a name given to a clause that is not listed
    }
    if (IsPunct(t, i, '(')) i = SkipGroup(t, i) - 1;
  }
}

void ReadTable(const std::string& table, std::string_view sql, std::vector<ConstraintInfo>& out) {
  const Tokens t = Tokenize(sql);
  std::size_t open = 0;
  while (open < t.size() && !IsPunct(t, open, '(')) ++open;
  const std::size_t end = SkipGroup(t, open);
  Tokens item;
  int depth = 0;
  for (std::size_t i = open + 1; i < end; ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')')) --depth;
    if (depth < 0 || (depth == 0 && IsPunct(t, i, ','))) {
      ReadDefinition(item, table, out);
      item.clear();
      continue;
    }
    item.push_back(t[i]);
  }
}

}  // namespace

std::vector<ConstraintInfo> ReadConstraints(sqlite3* db) {
  std::vector<ConstraintInfo> all;
  for (const auto& row : QueryText(db,
                                   "SELECT name, sql FROM sqlite_schema WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
    ReadTable(base::Utf8ToAnsi(row[0]), base::Utf8ToAnsi(row[1]), all);
  }
  // A reference without columns names the parent's primary key.
  for (ConstraintInfo& c : all) {
    if (c.type != ConstraintType::kForeignKey || !c.parent_columns.empty()) continue;
    for (const ConstraintInfo& key : all) {
      if (key.type == ConstraintType::kPrimaryKey && base::SameText(key.table, c.parent_table)) {
        c.parent_columns = key.columns;
      }
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const ConstraintInfo& a, const ConstraintInfo& b) {
    const std::string ta = base::UpperCase(a.table), tb = base::UpperCase(b.table);
    return ta != tb ? ta < tb : base::UpperCase(a.name) < base::UpperCase(b.name);
  });
  return all;
}

}  // namespace platform::dbserver::sqlite
