// Translation: what the bridge hands the session layer for one statement text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbserver/bridge/catalog.h"

namespace platform::dbserver::bridge {

enum class StatementKind : std::uint8_t {
  kSelect,
  kInsert,
  kUpdate,
  kDelete,
  kCommit,          // COMMIT [WORK]: the session ends its transaction, if one is open
  kRollback,        // ROLLBACK [WORK]
  kSessionSetting,  // Oracle ALTER SESSION SET name = 'value': no engine text
};

struct Translation {
  StatementKind kind = StatementKind::kSelect;
  // The engine's text. Placeholders are ?1, ?2, ... (SQLite) or $1, $2, ... (PostgreSQL), one
  // number per distinct parameter name, also where a name occurs several times.
  std::string text;
  // parameter_names[i] is the name (as first written, without ':') of placeholder i + 1,
  // in the order of first occurrence in the product text.
  std::vector<std::string> parameter_names;
  // Result columns as the product names them (kSelect only): Oracle upper-cases unquoted
  // names; SQL Server keeps them as written. An unnamed expression has the empty name.
  std::vector<std::string> column_names;
  // The type the analysis gives each result column (kSelect only; kUnknown where it cannot
  // tell). The session takes it for a column whose type the engine cannot report, so that
  // an empty result still describes its expressions as the product would (SQLite types an
  // expression by its first non-null value only).
  std::vector<ValueType> column_types;
  // kSessionSetting: the upper-case setting name and its value (NLS_DATE_FORMAT, DD/MM/YYYY).
  std::string setting_name;
  std::string setting_value;
};

}  // namespace platform::dbserver::bridge
