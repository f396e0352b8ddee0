/*
 * Scans SQL text from a given position: one routine steps over blanks and comments, the other
 * reads quoted text, and each reports where reading goes on.
 */
#include "platform/dbserver/engine/sql_text.h"

namespace platform::dbserver {

std::size_t SkipBlanksAndComments(std::string_view sql, std::size_t pos) {
  while (pos < sql.size()) {
    const char c = sql[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++pos;
    } else if (sql.substr(pos, 2) == "--") {
      const std::size_t eol = sql.find('\n', pos);
      pos = eol == std::string_view::npos ? sql.size() : eol + 1;
    } else if (sql.substr(pos, 2) == "/*") {
      const std::size_t end = sql.find("*/", pos + 2);
      pos = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  return pos;
}

std::string ReadQuoted(std::string_view sql, std::size_t& pos) {
  const char close = sql[pos] == '[' ? ']' : sql[pos];
  std::string text;
  for (++pos; pos < sql.size(); ++pos) {
    if (sql[pos] != close) {
      text.push_back(sql[pos]);
    } else if (close != ']' && pos + 1 < sql.size() && sql[pos + 1] == close) {
      // 'it''s' reads as it's, while [a]] ends at its first closing bracket.
      text.push_back(close);
      ++pos;
    } else {
      ++pos;
      break;
    }
  }
  return text;
}

}  // namespace platform::dbserver
