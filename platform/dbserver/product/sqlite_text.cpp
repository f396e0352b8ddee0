/*
 * Rewrites the bridge's SQL for the engine in one pass from left to right, each branch consuming
 * one piece of text and moving the position past it. The first character picks the branch: a
 * quote, a numbered placeholder, a name, a number, or a single character copied as it is. A name
 * is looked up in the bridge's function table and counts as a call only when empty parentheses
 * follow. The caller must bind its own values first and then one for each entry of session_values,
 * in that order.
 */
#include "platform/dbserver/product/sqlite_text.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/sql_text.h"

namespace platform::dbserver {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const bridge::SessionFunctionInfo* SessionFunctionNamed(std::string_view name) {
  int count = 0;
  const bridge::SessionFunctionInfo* table = bridge::SessionFunctionTable(&count);
  for (int i = 0; i < count; ++i) {
    if (base::SameText(table[i].sqlite_name, name)) return &table[i];
  }
  return nullptr;
}

bool IsTooManyRowsCheck(bridge::SessionFunction f) {
  return f == bridge::SessionFunction::kOraTooManyRows ||
         f == bridge::SessionFunction::kMssTooManyRows;
}

// "()" with blanks allowed, at `i`; returns the position after it, or npos.
std::size_t EmptyArguments(std::string_view text, std::size_t i) {
  const auto skip = [&](std::size_t k) {
    while (k < text.size() && text[k] == ' ') ++k;
    return k;
  };
  i = skip(i);
  if (i >= text.size() || text[i] != '(') return std::string_view::npos;
  i = skip(i + 1);
  if (i >= text.size() || text[i] != ')') return std::string_view::npos;
  return i + 1;
}

}  // namespace

SqliteText ToSqliteText(std::string_view text, std::size_t parameter_count) {
  SqliteText out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const std::size_t start = i;
      ReadQuoted(text, i);
      out.text += text.substr(start, i - start);
    } else if (c == '?' && i + 1 < text.size() && IsDigit(text[i + 1])) {
      std::size_t end = i + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      const std::string digits(text.substr(i + 1, end - i - 1));
      const std::size_t number = std::stoul(digits);
      // With two parameters, ?1 and ?2 pass, while ?0 and ?3 throw before anything reaches the
      // engine.
      if (number < 1 || number > parameter_count) {
        throw base::EDatabaseError("Placeholder ?" + digits +
                                   " is not a parameter of the statement");
      }
      out.text += "$" + digits;
      i = end;
    } else if (IsWordChar(c) && !IsDigit(c)) {
      std::size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const std::string_view name = text.substr(i, end - i);
      const bridge::SessionFunctionInfo* function = SessionFunctionNamed(name);
      // A function's name without empty parentheses stays a name, for example a column that
      // happens to be called so, and is copied and recorded in names.
      const std::size_t after = function ? EmptyArguments(text, end) : std::string_view::npos;
      if (after == std::string_view::npos) {
        out.names.insert(base::UpperCase(name));
        out.text += name;
        i = end;
      } else if (IsTooManyRowsCheck(function->function)) {
        out.text += std::string("json_extract('{}', '") + kTooManyRowsMarker + "')";
        i = after;
      } else {
        auto& values = out.session_values;
        auto found = std::find(values.begin(), values.end(), function->function);
        if (found == values.end()) found = values.insert(values.end(), function->function);
        // The statement's own parameters come first: with two of them, the first distinct function
        // becomes $3 and the second $4, and a repeat of the first finds its entry and prints $3
        // again.
        out.text += "$" + std::to_string(parameter_count + 1 + (found - values.begin()));
        i = after;
      }
    } else if (IsDigit(c)) {
      // A number (also 1E5 or 0x1F): its letters are not a name.
      std::size_t end = i;
      while (end < text.size() && (IsWordChar(text[end]) || text[end] == '.')) ++end;
      out.text += text.substr(i, end - i);
      i = end;
    } else {
      out.text += c;
      ++i;
    }
  }
  return out;
}

}  // namespace platform::dbserver
