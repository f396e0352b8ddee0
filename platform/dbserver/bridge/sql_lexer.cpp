/*
 * Turns a statement text into tokens in one left-to-right pass. Run alternates between dropping
 * blanks and comments and reading one token with Next, which chooses the token's form from the
 * characters at pos_, the one piece of state that moves. Readers leave pos_ just behind what they
 * consumed, and a malformed piece throws a TranslateError with the offset where that piece began.
 * ParameterNames runs the same pass and keeps the parameter tokens.
 */
#include "platform/dbserver/bridge/sql_lexer.h"

#include "platform/base/text.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
// Both products allow $ and # inside unquoted names (V$SESSION).
bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c) || c == '$' || c == '#'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanksAndComments();
      if (pos_ >= text_.size()) break;
      tokens.push_back(Next());
    }
    tokens.push_back(Token{TokenKind::kEnd, "", text_.size(), false});
    return tokens;
  }

 private:
  // Yields '\0' past the end, so the look-ahead tests below need no bounds check of their own.
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  [[noreturn]] void Fail(std::string_view what, std::size_t offset) const {
    throw TranslateError(what, text_, offset);
  }

  void SkipBlanksAndComments() {
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (At(pos_) == '-' && At(pos_ + 1) == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (At(pos_) == '/' && At(pos_ + 1) == '*') {
        const std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) Fail("unterminated comment", pos_);
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  Token Make(TokenKind kind, std::string text, std::size_t start) {
    return Token{kind, std::move(text), start, false};
  }

  // Reads up to the closing `close`; a doubled `close` stands for itself.
  std::string Quoted(char close, std::size_t start, const char* what) {
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) Fail(std::string("unterminated ") + what, start);
      const char c = text_[pos_++];
      if (c == close) {
        // In `'it''s'` the quote after `it` is followed by another, so one is skipped and one is
        // stored, giving `it's`; the last quote has no partner and ends the value.
        if (At(pos_) != close) return value;
        ++pos_;
      }
      value.push_back(c);
    }
  }

  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNamePart(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  Token Number(std::size_t start) {
    while (IsDigit(At(pos_))) ++pos_;
    if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    } else if (At(pos_) == '.' && pos_ > start && !IsNameStart(At(pos_ + 1))) {
      ++pos_;  // "1." is a number in both products
    }
    // The E counts as an exponent just when a digit follows, with or without a sign before it:
    // `1E3` and `1E-3` are numbers, while `1E` leaves the E unread and fails below.
    if ((At(pos_) == 'E' || At(pos_) == 'e') &&
        (IsDigit(At(pos_ + 1)) ||
         ((At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && IsDigit(At(pos_ + 2))))) {
      pos_ += 2;
      while (IsDigit(At(pos_))) ++pos_;
    }
    // Without this test `12ab` would split into the number 12 and a name, which the parser could
    // take as an alias.
    if (IsNameStart(At(pos_))) Fail("malformed number", start);
    return Make(TokenKind::kNumber, std::string(text_.substr(start, pos_ - start)), start);
  }

  // "(+)" with optional blanks inside; anything else after '(' is an ordinary '('.
  bool OuterJoinMarkAhead(std::size_t* end) const {
    // Works on a local index, so pos_ stays at the '(' when no mark follows, as in `(+5)`, and
    // Next reads a plain parenthesis.
    std::size_t i = pos_ + 1;
    while (IsBlank(At(i))) ++i;
    if (At(i) != '+') return false;
    ++i;
    while (IsBlank(At(i))) ++i;
    if (At(i) != ')') return false;
    *end = i + 1;
    return true;
  }

  Token Next() {
    const std::size_t start = pos_;
    const char c = text_[pos_];
    // Must come before the name test, which would otherwise read the N of `N'abc'` as an
    // identifier of its own.
    if ((c == 'N' || c == 'n') && At(pos_ + 1) == '\'') {
      pos_ += 2;
      Token token = Make(TokenKind::kString, Quoted('\'', start, "string"), start);
      token.national = true;
      return token;
    }
    if (IsNameStart(c)) return Make(TokenKind::kIdentifier, Name(), start);
    if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) return Number(start);
    switch (c) {
      case '\'':
        ++pos_;
        return Make(TokenKind::kString, Quoted('\'', start, "string"), start);
      case '"': {
        ++pos_;
        std::string name = Quoted('"', start, "quoted identifier");
        if (name.empty()) Fail("empty quoted identifier", start);
        return Make(TokenKind::kQuotedIdentifier, std::move(name), start);
      }
      case '[': {
        ++pos_;
        std::string name = Quoted(']', start, "quoted identifier");
        if (name.empty()) Fail("empty quoted identifier", start);
        return Make(TokenKind::kQuotedIdentifier, std::move(name), start);
      }
      case ':': {
        ++pos_;
        // A digit may start a parameter name, so `:1` is accepted, unlike `@1`.
        if (!IsNameStart(At(pos_)) && !IsDigit(At(pos_)))
          Fail("':' without a parameter name", start);
        return Make(TokenKind::kParameter, Name(), start);
      }
      case '@': {
        const bool system = At(pos_ + 1) == '@';
        pos_ += system ? 2 : 1;
        if (!IsNameStart(At(pos_))) Fail("'@' without a name", start);
        return Make(system ? TokenKind::kSystemVariable : TokenKind::kVariable, Name(), start);
      }
      case '(': {
        std::size_t end = 0;
        if (OuterJoinMarkAhead(&end)) {
          pos_ = end;
          return Make(TokenKind::kOuterJoinMark, "(+)", start);
        }
        break;
      }
      default:
        break;
    }
    // Tried before the single characters; otherwise `<=` would come out as `<` and `=`. A lone
    // `!`, `^` or `|` is in neither list and fails.
    static constexpr std::string_view kTwoCharOperators[] = {
        "||", "<>", "!=", "^=", "<=", ">=", "*=", "=*"};
    for (std::string_view op : kTwoCharOperators) {
      if (text_.substr(pos_, 2) == op) {
        pos_ += 2;
        return Make(TokenKind::kOperator, std::string(op), start);
      }
    }
    static constexpr std::string_view kOneCharOperators = "(),.;+-*/%=<>";
    if (kOneCharOperators.find(c) != std::string_view::npos) {
      ++pos_;
      return Make(TokenKind::kOperator, std::string(1, c), start);
    }
    Fail(std::string("unexpected character '") + c + "'", start);
  }

  // A view, so the text must outlive the scanner; the tokens hold copies of their own.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text) { return Scanner(text).Run(); }

std::vector<std::string> ParameterNames(std::string_view text) {
  std::vector<std::string> names;
  std::vector<std::string> seen;  // upper case
  for (const Token& token : Tokenize(text)) {
    if (token.kind != TokenKind::kParameter) continue;
    // For `:Id` followed by `:ID` both keys are `ID`, so the second is skipped and the result
    // holds `Id`.
    std::string key = base::UpperCase(token.text);
    bool known = false;
    for (const std::string& s : seen) known = known || s == key;
    if (known) continue;
    seen.push_back(std::move(key));
    names.push_back(token.text);
  }
  return names;
}

}  // namespace platform::dbserver::bridge
