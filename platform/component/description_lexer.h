// Tokens of the text form of component descriptions. Internal to the reader.
//
// The text is UTF-8 (an initial byte-order mark is skipped). Strings come out as
// Windows-1252: quoted parts are converted from UTF-8, and #nnn character codes are code
// points, so that both 'Cami'#227'o' and 'Camião' read as the same bytes. Parts written
// without blanks between them ('a'#13#10'b') form one string token; the '+' that continues a
// string on the next line is the parser's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/variant.h"

namespace platform::component {

struct TextPosition {
  int line = 1;
  int column = 1;  // in characters
};

enum class TokenKind {
  kEnd,         // end of the text
  kIdentifier,  // text: as written
  kInteger,     // integer: decimal or $hex, 0..2^63-1 (the parser applies a '-' before it)
  kFloat,       // real
  kString,      // text: Windows-1252
  kBinary,      // bytes: from { hex digits }
  kSymbol,      // symbol: one of = : . , [ ] ( ) < > + -
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  TextPosition position;
  std::string text;
  std::int64_t integer = 0;
  double real = 0;
  base::Bytes bytes;
  char symbol = 0;
};

class DescriptionLexer {
 public:
  // REQUIRES: text and source outlive the lexer.
  DescriptionLexer(std::string_view text, const std::string& source);

  // THROWS EReadError for a character or literal that the text form does not allow.
  Token Next();

 private:
  char Peek(std::size_t ahead = 0) const;
  void Advance();
  void SkipBlanks();
  [[noreturn]] void Fail(TextPosition at, const std::string& reason) const;
  Token ReadIdentifier();
  Token ReadNumber();
  Token ReadHexNumber();
  Token ReadString();
  Token ReadBinary();

  std::string_view text_;
  const std::string& source_;
  std::size_t offset_ = 0;
  TextPosition position_;
};

}  // namespace platform::component
