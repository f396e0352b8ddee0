// Finds the `:NAME` parameter markers of a statement text, for parameter lists and for the
// drivers that pass parameters by position.
//
// A marker is a ':' followed by a name (letters, digits, '_', '$', '#', and the letters of
// Windows-1252 above 0x7F) or by a name in double quotes (`:"Data Entrega"`). These never
// hold a marker: text in single quotes ('' inside stands for one quote), identifiers in
// double quotes or square brackets, comments from "--" to the end of the line and between
// "/*" and "*/". "::" (a type cast in some dialects) and ":=" (assignment in PL/SQL blocks)
// are not markers. A quote or comment left open runs to the end of the text.
//
// The scanner never fails: a statement that is not valid SQL is the database's to reject.
// Stateless; any thread may call it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

struct SqlParamMarker {
  std::string name;        // without ':' and without the quotes of a quoted name
  std::size_t offset = 0;  // of the ':'
  std::size_t length = 0;  // from the ':' to the end of the name (closing quote included)
};

// Every marker of sql, in the order of the text (a name used twice is listed twice).
std::vector<SqlParamMarker> FindParamMarkers(std::string_view sql);

// sql with each of markers (as FindParamMarkers found them in sql) replaced by replacement.
std::string ReplaceParamMarkers(std::string_view sql, const std::vector<SqlParamMarker>& markers,
                                std::string_view replacement = "?");

}  // namespace platform::data
