// SqlLexer: the one tokenizer of statement texts in both dialects. The parser reads its
// tokens, and the data-access layer asks it for the `:NAME` parameters of a text, so that
// quotes, quoted identifiers and comments are skipped the same way everywhere.
//
// Stateless; safe to use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver::bridge {

enum class TokenKind : std::uint8_t {
  kIdentifier,        // NAME, V$SESSION; keywords are identifiers the parser recognises
  kQuotedIdentifier,  // "Name" or [Name]; `text` holds the name without quotes
  kString,            // 'it''s'; `text` holds the value (it's); N'..' sets `national`
  kNumber,            // 12, 1.5, .5, 1E3; `text` as written
  kParameter,         // :NAME; `text` holds NAME
  kSystemVariable,    // @@SPID; `text` holds SPID
  kVariable,          // @name (a Transact-SQL variable); `text` holds name
  kOuterJoinMark,     // (+), blanks allowed inside
  kOperator,          // ( ) , . ; + - * / % || = <> != ^= < <= > >= *= =*
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  std::size_t offset = 0;  // byte offset of the token's first character
  bool national = false;
};

// The tokens of `text`, ending with one kEnd token. Blanks, line breaks and comments
// (-- to the end of the line, /* ... */) separate tokens and are dropped.
// THROWS TranslateError for an unterminated quote or comment, a ':' without a name and a
// character that starts no token.
std::vector<Token> Tokenize(std::string_view text);

// The distinct `:NAME` parameters of `text` in the order of their first occurrence; names
// are compared without regard to case and kept as first written. Parameters inside quotes
// and comments do not count.
// THROWS TranslateError as Tokenize does.
std::vector<std::string> ParameterNames(std::string_view text);

}  // namespace platform::dbserver::bridge
