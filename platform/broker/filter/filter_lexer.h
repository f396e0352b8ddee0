// Tokens of a filter text. Internal to the filter.
//
// Blanks are the bytes up to and including the space. Identifiers start with a letter, '_'
// or a byte above 0x7F (accented letters of Windows-1252) and go on with those and digits;
// keywords are identifiers that the parser recognises without regard to case. A field name
// with blanks or symbols is written in brackets, [Unit Price], and is never a keyword.
// Strings are in single quotes with '' for a quote. Numbers are digits with an optional
// '.' fraction and exponent, whatever the process decimal separator is. Symbols are
// = <> < > <= >= + - * / ( ) and ','.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::broker {

enum class FilterTokenKind { kEnd, kIdentifier, kBracketedName, kString, kNumber, kSymbol };

struct FilterToken {
  FilterTokenKind kind = FilterTokenKind::kEnd;
  std::size_t offset = 0;  // of the first byte in the filter text
  std::size_t length = 0;  // in the filter text, quotes and brackets included
  std::string text;        // identifier or name as written, string without quotes, symbol
  double number = 0;
};

class FilterLexer {
 public:
  // REQUIRES: text outlives the lexer.
  explicit FilterLexer(std::string_view text) : text_(text) {}

  // THROWS EFilterError for a character that starts no token, an unterminated string or
  // bracketed name, an empty bracketed name, or a malformed number.
  FilterToken Next();

 private:
  FilterToken ReadNumber(std::size_t start);
  FilterToken ReadString(std::size_t start);
  FilterToken ReadBracketedName(std::size_t start);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// How a message shows a token: "end of filter", or the token as written in quotes
// (shortened when long).
std::string DescribeToken(std::string_view text, const FilterToken& token);

}  // namespace platform::broker
