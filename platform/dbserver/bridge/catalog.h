// Catalog: the column types of the tables the statements name, as far as the bridge must
// know them. Types decide what the products decide by type: whether SQL Server's '+' adds
// or joins texts, whether Oracle's '||' may take an operand as text, and which sort keys
// compare as text (PostgreSQL sorts them by their bytes only when told so).
//
// The session layer fills one from the schema it created and hands it to the translator;
// a table the catalog lacks is not an error until a rule needs one of its column types.
// Filled once, then only read: safe to share between threads after that.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::dbserver::bridge {

enum class ValueType : std::uint8_t { kUnknown, kText, kNumber, kDateTime, kBytes };

class Catalog {
 public:
  struct Column {
    std::string name;
    ValueType type;
  };

  // Adds or replaces a table (or view). Names compare without regard to case.
  void AddTable(std::string_view name, std::vector<Column> columns);

  bool HasTable(std::string_view table) const;
  // kUnknown when the table or the column is not in the catalog.
  ValueType ColumnType(std::string_view table, std::string_view column) const;
  bool HasColumn(std::string_view table, std::string_view column) const;

 private:
  std::map<std::string, std::map<std::string, ValueType>> tables_;  // upper-case names
};

}  // namespace platform::dbserver::bridge
