/*
 * Walks a statement once from left to right, stepping over quoted parts and comments, and records
 * where each marker stands. Replacement is a second step that copies the text between the recorded
 * positions, so it needs the very text that was scanned and the markers in the order found.
 */
#include "platform/data/sql_param_scanner.h"

namespace platform::data {
namespace {

bool IsNameChar(char c) {
  // Plain char may be signed, so the test for bytes from 0x80 up needs the unsigned value.
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || u >= 0x80;
}

// The position just after the closing character of a quoted part that opens at start;
// a doubled closing character stays inside. An open quote runs to the end.
std::size_t SkipQuoted(std::string_view sql, std::size_t start, char close) {
  // In 'it''s' the pair at 3 and 4 is skipped as content, and the quote at 6 closes the part, so
  // the result is 7.
  std::size_t i = start + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      if (i + 1 < sql.size() && sql[i + 1] == close && close != ']') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

}  // namespace

std::vector<SqlParamMarker> FindParamMarkers(std::string_view sql) {
  std::vector<SqlParamMarker> markers;
  std::size_t i = 0;
  // Each branch moves i forward by at least one, so the loop ends.
  while (i < sql.size()) {
    const char c = sql[i];
    // The '\0' past the end matches no branch below, so a ':' as the last character is plain text.
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    if (c == '\'' || c == '"') {
      i = SkipQuoted(sql, i, c);
    } else if (c == '[') {
      i = SkipQuoted(sql, i, ']');
    } else if (c == '-' && next == '-') {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && next == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == ':' && next == ':') {
      // Both colons are skipped together; otherwise the second one in "x::int" would start a
      // marker named "int".
      i += 2;
    } else if (c == ':' && next == '"') {
      std::string name;
      std::size_t j = i + 2;
      while (j < sql.size()) {
        if (sql[j] == '"') {
          if (j + 1 < sql.size() && sql[j + 1] == '"') {  // "" stands for one quote
            name.push_back('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        name.push_back(sql[j++]);
      }
      // The length comes from positions in the text, not from the name, which lacks the quotes and
      // has doubled ones merged.
      markers.push_back({std::move(name), i, j - i});
      i = j;
    } else if (c == ':' && IsNameChar(next)) {
      std::size_t end = i + 1;
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      // In "a=:ID" i is 2 and end is 5, which gives the name "ID", offset 2 and length 3.
      markers.push_back({std::string(sql.substr(i + 1, end - i - 1)), i, end - i});
      i = end;
    } else {
      ++i;
    }
  }
  return markers;
}

std::string ReplaceParamMarkers(std::string_view sql, const std::vector<SqlParamMarker>& markers,
                                std::string_view replacement) {
  std::string result;
  result.reserve(sql.size());
  std::size_t copied = 0;
  for (const SqlParamMarker& marker : markers) {
    // Needs ascending markers that do not overlap, or the unsigned difference would wrap. For
    // "a=:ID b" this appends "a=", then the replacement, and copied becomes 5.
    result.append(sql.substr(copied, marker.offset - copied));
    result.append(replacement);
    copied = marker.offset + marker.length;
  }
  result.append(sql.substr(copied));
  return result;
}

}  // namespace platform::data
