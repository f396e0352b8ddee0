// Which table a statement writes, read from its first words. The back ends need it to
// tell the two sides of a foreign-key refusal apart (a new child without its parent, or a
// parent whose children remain), which neither engine states in a form to rely on: SQLite
// says nothing, and PostgreSQL says it only in a message text that follows the server's
// language setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dbserver {

enum class StatementVerb : std::uint8_t { kOther, kInsert, kUpdate, kDelete };

struct StatementTarget {
  StatementVerb verb = StatementVerb::kOther;
  std::string table;  // as written, without quotes or schema; empty for kOther
};

// Recognises INSERT [OR ...] INTO t, REPLACE INTO t, UPDATE [OR ...] t and DELETE FROM t
// after blanks and comments; anything else (WITH ..., SELECT ...) is kOther.
StatementTarget FindStatementTarget(std::string_view sql);

}  // namespace platform::dbserver
