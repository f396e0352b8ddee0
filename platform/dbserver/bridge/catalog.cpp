/*
 * Stores table and column names in upper case and converts each name asked for in the same way,
 * which makes lookups ignore case. AddTable fills the nested maps that the other methods only
 * read.
 */
#include "platform/dbserver/bridge/catalog.h"

#include "platform/base/text.h"

namespace platform::dbserver::bridge {

void Catalog::AddTable(std::string_view name, std::vector<Column> columns) {
  std::map<std::string, ValueType>& table = tables_[base::UpperCase(name)];
  // Drops the columns of an earlier definition, so adding a table again replaces it instead of
  // merging.
  table.clear();
  for (Column& column : columns) table[base::UpperCase(column.name)] = column.type;
}

bool Catalog::HasTable(std::string_view table) const {
  return tables_.count(base::UpperCase(table)) != 0;
}

ValueType Catalog::ColumnType(std::string_view table, std::string_view column) const {
  const auto t = tables_.find(base::UpperCase(table));
  if (t == tables_.end()) return ValueType::kUnknown;
  const auto c = t->second.find(base::UpperCase(column));
  return c == t->second.end() ? ValueType::kUnknown : c->second;
}

bool Catalog::HasColumn(std::string_view table, std::string_view column) const {
  const auto t = tables_.find(base::UpperCase(table));
  return t != tables_.end() && t->second.count(base::UpperCase(column)) != 0;
}

}  // namespace platform::dbserver::bridge
