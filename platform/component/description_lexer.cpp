/*
 * Cuts the text of a description into tokens, one for each call of Next, which skips blanks and
 * picks a reading method from the first character. The reading methods move through the text with
 * Peek and Advance, which share offset_ and position_, so that tokens and errors carry a line and
 * column. Numbers and strings are converted to their values here, and a malformed literal ends in
 * an EReadError. No token is kept back: looking ahead by a token is left to the caller.
 */
#include "platform/component/description_lexer.h"

#include <charconv>
#include <limits>

#include "platform/base/text.h"
#include "platform/component/errors.h"

namespace platform::component {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr std::string_view kSymbols = "=:.,[]()<>+-";

}  // namespace

DescriptionLexer::DescriptionLexer(std::string_view text, const std::string& source)
    : text_(text), source_(source) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") offset_ = 3;
}

// Past the end it gives '\0', which is no letter, digit or quote, so scanning loops stop there. A
// NUL byte in the text looks the same, so code that must know the end compares offset_ with the
// size.
char DescriptionLexer::Peek(std::size_t ahead) const {
  return offset_ + ahead < text_.size() ? text_[offset_ + ahead] : '\0';
}

// REQUIRES: offset_ is inside the text. The two bytes C3 A3 of 'ã' move the column by one, since
// only C3 is counted.
void DescriptionLexer::Advance() {
  const auto c = static_cast<unsigned char>(text_[offset_++]);
  if (c == '\n') {
    ++position_.line;
    position_.column = 1;
  } else if ((c & 0xC0) != 0x80) {  // UTF-8 continuation bytes belong to the character before
    ++position_.column;
  }
}

void DescriptionLexer::Fail(TextPosition at, const std::string& reason) const {
  throw EReadError(source_, at.line, at.column, reason);
}

void DescriptionLexer::SkipBlanks() {
  while (offset_ < text_.size()) {
    const char c = Peek();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    Advance();
  }
}

Token DescriptionLexer::Next() {
  SkipBlanks();
  if (offset_ >= text_.size()) {
    Token end;
    end.position = position_;
    return end;
  }
  const char c = Peek();
  if (IsLetter(c)) return ReadIdentifier();
  if (IsDigit(c)) return ReadNumber();
  if (c == '$') return ReadHexNumber();
  if (c == '\'' || c == '#') return ReadString();
  if (c == '{') return ReadBinary();
  if (kSymbols.find(c) != std::string_view::npos) {
    Token token;
    token.kind = TokenKind::kSymbol;
    token.position = position_;
    token.symbol = c;
    Advance();
    return token;
  }
  // Unsigned, so that a byte such as 0xC3 is reported as 195 and not as a negative number.
  const auto byte = static_cast<unsigned char>(c);
  Fail(position_, byte >= 0x20 && byte < 0x7F
                      ? "Unexpected character '" + std::string(1, c) + "'"
                      : "Unexpected character (byte " + std::to_string(byte) + ")");
}

Token DescriptionLexer::ReadIdentifier() {
  Token token;
  token.kind = TokenKind::kIdentifier;
  token.position = position_;
  const std::size_t start = offset_;
  while (IsLetter(Peek()) || IsDigit(Peek())) Advance();
  token.text = std::string(text_.substr(start, offset_ - start));
  return token;
}

Token DescriptionLexer::ReadNumber() {
  Token token;
  token.position = position_;
  const std::size_t start = offset_;
  bool real = false;
  while (IsDigit(Peek())) Advance();
  // The point belongs to the number only when a digit follows: 1.5 is one real, while "1." gives
  // the integer 1 and leaves the point as a symbol.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    real = true;
    Advance();
    while (IsDigit(Peek())) Advance();
  }
  if (Peek() == 'e' || Peek() == 'E') {
    // For 2.5e-3, sign is 1: the digit is looked for two characters after the 'e', and the loop
    // below steps over "e-".
    const std::size_t sign = (Peek(1) == '+' || Peek(1) == '-') ? 1 : 0;
    if (!IsDigit(Peek(1 + sign))) Fail(position_, "Digits expected in the exponent");
    real = true;
    for (std::size_t i = 0; i < 1 + sign; ++i) Advance();
    while (IsDigit(Peek())) Advance();
  }
  if (IsLetter(Peek())) Fail(position_, "Unexpected character '" + std::string(1, Peek()) + "'");
  const std::string_view digits = text_.substr(start, offset_ - start);
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (real) {
    token.kind = TokenKind::kFloat;
    const auto [end, error] = std::from_chars(first, last, token.real);
    if (error != std::errc() || end != last) Fail(token.position, "Number out of range");
  } else {
    token.kind = TokenKind::kInteger;
    const auto [end, error] = std::from_chars(first, last, token.integer);
    if (error != std::errc() || end != last) Fail(token.position, "Number out of range");
  }
  return token;
}

Token DescriptionLexer::ReadHexNumber() {
  Token token;
  token.kind = TokenKind::kInteger;
  token.position = position_;
  Advance();  // $
  std::int64_t value = 0;
  int digits = 0;
  for (int digit = HexValue(Peek()); digit >= 0; digit = HexValue(Peek())) {
    // Tested before the shift, which would otherwise push bits into the sign: $7FFFFFFFFFFFFFFF
    // passes, $8000000000000000 fails at its last digit.
    if (value > (std::numeric_limits<std::int64_t>::max() >> 4)) {
      Fail(token.position, "Number out of range");
    }
    value = value << 4 | digit;
    ++digits;
    Advance();
  }
  if (digits == 0) Fail(token.position, "Hexadecimal digits expected after '$'");
  if (IsLetter(Peek())) Fail(position_, "Unexpected character '" + std::string(1, Peek()) + "'");
  token.integer = value;
  return token;
}

Token DescriptionLexer::ReadString() {
  Token token;
  token.kind = TokenKind::kString;
  token.position = position_;
  for (;;) {
    if (Peek() == '\'') {
      const TextPosition opening = position_;
      Advance();
      std::string utf8;
      for (;;) {
        if (offset_ >= text_.size() || Peek() == '\n' || Peek() == '\r') {
          Fail(opening, "Unterminated string");
        }
        if (Peek() == '\'') {
          Advance();
          // A doubled quote stands for one: the first is skipped here and the second is appended
          // below, so 'It''s' gives It's.
          if (Peek() != '\'') break;
        }
        utf8.push_back(Peek());
        Advance();
      }
      // Converted a whole quoted part at a time, so that a character of several UTF-8 bytes is not
      // split.
      token.text += base::Utf8ToAnsi(utf8);
    } else if (Peek() == '#') {
      const TextPosition hash = position_;
      Advance();
      if (!IsDigit(Peek())) Fail(hash, "Character code expected after '#'");
      std::uint32_t code = 0;
      while (IsDigit(Peek())) {
        code = code * 10 + static_cast<std::uint32_t>(Peek() - '0');
        // Tested after each digit, so code cannot overflow: the largest value it can reach is
        // 11141119.
        if (code > 0x10FFFF) Fail(hash, "Character code out of range");
        Advance();
      }
      token.text.push_back(base::CodePointToAnsi(code));
    } else {
      return token;
    }
  }
}

Token DescriptionLexer::ReadBinary() {
  Token token;
  token.kind = TokenKind::kBinary;
  token.position = position_;
  Advance();  // {
  // The first digit of a byte, or -1 between bytes. Blanks leave it alone, so { 4 1 } is the one
  // byte 0x41.
  int high = -1;
  for (;;) {
    if (offset_ >= text_.size()) Fail(token.position, "Unterminated binary data");
    const char c = Peek();
    if (c == '}') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      Advance();
      continue;
    }
    const int digit = HexValue(c);
    if (digit < 0) Fail(position_, "Hexadecimal digit expected in binary data");
    if (high < 0) {
      high = digit;
    } else {
      token.bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
    Advance();
  }
  if (high >= 0) Fail(token.position, "Binary data with an odd number of digits");
  Advance();  // }
  return token;
}

}  // namespace platform::component
