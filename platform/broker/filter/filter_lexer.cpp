/*
 * Cuts a filter text into tokens, one for each call of Next. Next skips blanks, picks the token's
 * kind from its first character, and leaves numbers, strings and bracketed names to readers of
 * their own. They share pos_, which ends just after the token returned, so the calls walk the text
 * once from left to right. A token copies its text, and its offset and length let DescribeToken
 * quote it from the filter text later. Faults throw EFilterError with the offset where the token
 * starts.
 */
#include "platform/broker/filter/filter_lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/broker/filter/filter_error.h"

namespace platform::broker {
namespace {

// Where char is signed, bytes from 0x80 up are negative and would count as blanks without the
// cast.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsDigit(c); }

}  // namespace

FilterToken FilterLexer::Next() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  const std::size_t start = pos_;
  FilterToken token;
  token.offset = start;
  // A default token has kind kEnd. pos_ stays at the end, so further calls return kEnd again.
  if (pos_ >= text_.size()) return token;

  const char c = text_[pos_];
  if (IsIdentifierStart(c)) {
    while (pos_ < text_.size() && IsIdentifierPart(text_[pos_])) ++pos_;
    token.kind = FilterTokenKind::kIdentifier;
    token.text = std::string(text_.substr(start, pos_ - start));
  } else if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
    // A '.' starts a number only before a digit: '.5' is one, while a lone '.' ends up as an
    // unexpected character.
    return ReadNumber(start);
  } else if (c == '\'') {
    return ReadString(start);
  } else if (c == '[') {
    return ReadBracketedName(start);
  } else {
    // Two-character symbols are tried first, or '<=' would come out as '<' and '='. substr stops
    // at the end of the text, so a last single character is fine here.
    const std::string_view two = text_.substr(pos_, 2);
    if (two == "<>" || two == "<=" || two == ">=") {
      pos_ += 2;
    } else if (std::string_view("=<>+-*/(),").find(c) != std::string_view::npos) {
      pos_ += 1;
    } else {
      throw EFilterError(start, "unexpected character '" + std::string(1, c) + "'");
    }
    token.kind = FilterTokenKind::kSymbol;
    token.text = std::string(text_.substr(start, pos_ - start));
  }
  token.length = pos_ - start;
  return token;
}

FilterToken FilterLexer::ReadNumber(std::size_t start) {
  while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    // pos_ moves past the 'e' only once a digit is found. For '1e+' it stays on the 'e', which the
    // check below rejects as a malformed number.
    std::size_t p = pos_ + 1;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (p < text_.size() && IsDigit(text_[p])) {
      pos_ = p;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
  }
  // "12abc" or "1.2.3" is a typing error, not a number followed by a name.
  if (pos_ < text_.size() && (IsIdentifierPart(text_[pos_]) || text_[pos_] == '.')) {
    throw EFilterError(start, "malformed number");
  }
  FilterToken token;
  token.kind = FilterTokenKind::kNumber;
  token.offset = start;
  token.length = pos_ - start;
  token.text = std::string(text_.substr(start, token.length));
  // from_chars reads '.' as the decimal point whatever the locale; a leading '.' is fine.
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  const auto [end, ec] = std::from_chars(first, last, token.number);
  // A number such as 1e999 does not fit a double, so from_chars reports an error and the token is
  // refused.
  if (ec != std::errc() || end != last || !std::isfinite(token.number)) {
    throw EFilterError(start, "number out of range");
  }
  return token;
}

FilterToken FilterLexer::ReadString(std::size_t start) {
  FilterToken token;
  token.kind = FilterTokenKind::kString;
  token.offset = start;
  ++pos_;
  for (;;) {
    if (pos_ >= text_.size()) throw EFilterError(start, "unterminated string");
    const char c = text_[pos_++];
    if (c != '\'') {
      token.text.push_back(c);
    } else if (pos_ < text_.size() && text_[pos_] == '\'') {
      // 'O''Brien' gives the text O'Brien of 7 bytes, while the token's length is 10, with all
      // four quotes counted.
      token.text.push_back('\'');
      ++pos_;
    } else {
      break;
    }
  }
  token.length = pos_ - start;
  return token;
}

FilterToken FilterLexer::ReadBracketedName(std::size_t start) {
  // The first ']' closes the name, so a name cannot contain one. Blanks inside the brackets are
  // kept as written.
  const std::size_t close = text_.find(']', start + 1);
  if (close == std::string_view::npos) throw EFilterError(start, "']' expected after field name");
  if (close == start + 1) throw EFilterError(start, "field name expected inside '[]'");
  FilterToken token;
  token.kind = FilterTokenKind::kBracketedName;
  token.offset = start;
  token.text = std::string(text_.substr(start + 1, close - start - 1));
  pos_ = close + 1;
  token.length = pos_ - start;
  return token;
}

// text must be the filter text the token was read from, as offset and length refer to it. A token
// of 40 bytes shows its first 30 and '...'.
std::string DescribeToken(std::string_view text, const FilterToken& token) {
  if (token.kind == FilterTokenKind::kEnd) return "end of filter";
  constexpr std::size_t kShown = 30;
  std::string shown(text.substr(token.offset, std::min(token.length, kShown)));
  if (token.length > kShown) shown += "...";
  return "'" + shown + "'";
}

}  // namespace platform::broker
