/*
 * Rewrites the engine's constraint list into the names a product would show, and looks up in that
 * list the constraint behind a refusal. The lookup expects a list that has been through
 * ProductConstraints, where names are filled in and internal tables are gone.
 */
#include "platform/dbserver/product/constraint_names.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/text.h"

namespace platform::dbserver {
namespace {

const char* SqlServerPrefix(ConstraintType type) {
  switch (type) {
    case ConstraintType::kPrimaryKey:
      return "PK";
    case ConstraintType::kUnique:
      return "UQ";
    case ConstraintType::kForeignKey:
      return "FK";
    case ConstraintType::kCheck:
      return "CK";
  }
  return "CK";
}

// The seventh constraint, a primary key on ORDERS, becomes SYS_C000007 for Oracle and
// PK__ORDERS__7 otherwise.
std::string GeneratedName(Product product, const ConstraintInfo& c, std::size_t ordinal) {
  if (product == Product::kOracle) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "SYS_C%06zu", ordinal);
    return buffer;
  }
  return std::string(SqlServerPrefix(c.type)) + "__" + c.table + "__" + std::to_string(ordinal);
}

std::vector<std::string> Upper(std::vector<std::string> names) {
  for (std::string& n : names) n = base::UpperCase(n);
  return names;
}

// Compares without regard to case or order, so (A, b) equals (B, a). The parameters are copies,
// which leaves the callers' lists unsorted.
bool SameColumns(std::vector<std::string> a, std::vector<std::string> b) {
  a = Upper(std::move(a));
  b = Upper(std::move(b));
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

std::vector<ConstraintInfo> ProductConstraints(Product product,
                                               std::vector<ConstraintInfo> engine_list) {
  std::vector<ConstraintInfo> named;
  std::size_t ordinal = 0;
  for (ConstraintInfo& c : engine_list) {
    // Counted before internal tables are skipped, so a number is the place in the engine's full
    // list. The table is folded first because both the prefix test and the generated name use it.
    ++ordinal;
    c.table = base::UpperCase(c.table);
    if (c.table.starts_with(kInternalTablePrefix)) continue;
    c.name = c.name.empty() ? GeneratedName(product, c, ordinal) : base::UpperCase(c.name);
    c.columns = Upper(std::move(c.columns));
    c.parent_table = base::UpperCase(c.parent_table);
    c.parent_columns = Upper(std::move(c.parent_columns));
    named.push_back(std::move(c));
  }
  return named;
}

std::optional<ConstraintInfo> FindConstraint(const std::vector<ConstraintInfo>& named,
                                             std::vector<ConstraintType> types,
                                             std::string_view name, std::string_view table,
                                             const std::vector<std::string>& columns) {
  const auto of_type = [&](const ConstraintInfo& c) {
    return std::find(types.begin(), types.end(), c.type) != types.end();
  };
  for (const ConstraintInfo& c : named) {
    if (!name.empty() && of_type(c) && base::SameText(c.name, name)) return c;
  }
  // A name that matches nothing ends the search without trying the columns. ProductErrorFor relies
  // on this to tell a unique index from a unique key.
  if (!name.empty()) return std::nullopt;
  for (const ConstraintInfo& c : named) {
    if (!of_type(c) || !base::SameText(c.table, table)) continue;
    if (c.type == ConstraintType::kCheck || SameColumns(c.columns, columns)) return c;
  }
  return std::nullopt;
}

}  // namespace platform::dbserver
