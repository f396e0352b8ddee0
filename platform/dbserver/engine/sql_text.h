// Small facts of SQL text that the back ends read for themselves (statement heads, the
// table texts SQLite keeps, what follows a prepared statement): where blanks and comments
// end, quoted names, and which characters make up a bare word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::dbserver {

// The position of the first character at or after `pos` that is neither a blank nor part
// of a "--" or "/* */" comment (sql.size() when there is none).
std::size_t SkipBlanksAndComments(std::string_view sql, std::size_t pos = 0);

// The text of a quoted name or string starting at `pos` (at its opening ", `, [ or '),
// with a doubled closing quote read as one (not for [...]). Moves `pos` past the closing
// quote, or to the end of an unterminated text.
std::string ReadQuoted(std::string_view sql, std::size_t& pos);

// Letters, digits, '_', '$' and every byte above ASCII (names in other alphabets).
inline bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace platform::dbserver
