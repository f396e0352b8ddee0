/*
 * Checks the lexer from three sides: the tokens a text splits into, the parameter names collected
 * from it, and the error raised for a malformed text. Token lists are flattened by one helper into
 * a single string, so a case is a pair of literals and a mismatch prints both lists in full.
 */
#include "platform/dbserver/bridge/sql_lexer.h"

#include <gtest/gtest.h>

#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

// Writes a token as its kind and its text, followed by a space. The end token gets the space too,
// so expected strings must finish with "end " including the blank. String and name texts appear
// without their delimiters and with doubled ones reduced, as in str(it's) and qid(a]b).
std::string Kinds(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::kIdentifier:
        out += "id(" + t.text + ")";
        break;
      case TokenKind::kQuotedIdentifier:
        out += "qid(" + t.text + ")";
        break;
      case TokenKind::kString:
        out += std::string(t.national ? "n" : "") + "str(" + t.text + ")";
        break;
      case TokenKind::kNumber:
        out += "num(" + t.text + ")";
        break;
      case TokenKind::kParameter:
        out += "par(" + t.text + ")";
        break;
      case TokenKind::kSystemVariable:
        out += "sys(" + t.text + ")";
        break;
      case TokenKind::kVariable:
        out += "var(" + t.text + ")";
        break;
      case TokenKind::kOuterJoinMark:
        out += "(+)";
        break;
      case TokenKind::kOperator:
        out += "op(" + t.text + ")";
        break;
      case TokenKind::kEnd:
        out += "end";
        break;
    }
    out += " ";
  }
  return out;
}

// The outer join mark is one token even with blanks inside the parentheses, while "(+1)" stays
// four separate tokens. Comments leave no token behind, so a colon or a quote inside one has no
// effect.
TEST(SqlLexer, TokensOfBothDialects) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"SELECT 'it''s' FROM V$SESSION", "id(SELECT) str(it's) id(FROM) id(V$SESSION) end "},
      {"a.B = :P_X||N'y'", "id(a) op(.) id(B) op(=) par(P_X) op(||) nstr(y) end "},
      {"\"Name\" [Other Name] [a]]b]", "qid(Name) qid(Other Name) qid(a]b) end "},
      {"E.CDVIATURA(+) = TP.X (  +  )= 1",
       "id(E) op(.) id(CDVIATURA) (+) op(=) id(TP) op(.) id(X) (+) op(=) num(1) end "},
      {"(+1)", "op(() op(+) num(1) op()) end "},
      {"1 1.5 .5 1E3 2e-2 3.", "num(1) num(1.5) num(.5) num(1E3) num(2e-2) num(3.) end "},
      {"@@SPID @x", "sys(SPID) var(x) end "},
      {"a -- b :NOT_A_PARAM\r\n/* :NOR 'THIS' */ c", "id(a) id(c) end "},
      {"<> != ^= <= >= *= =* %", "op(<>) op(!=) op(^=) op(<=) op(>=) op(*=) op(=*) op(%) end "},
  };
  for (const Case& c : cases) EXPECT_EQ(Kinds(Tokenize(c.text)), c.tokens) << c.text;
}

// Names match without regard to case and keep their first spelling, so :b adds nothing after :B.
// Colons in strings, quoted names and comments do not count; the line comment ends at the line
// break, which is why :A1 is found.
TEST(SqlLexer, ParameterNamesAreDistinctInOrderOfFirstUse) {
  EXPECT_EQ(ParameterNames(
                "SELECT :B, :a, ':C', \":D\" /* :E */ FROM T WHERE X = :b -- :F\n AND :A1 = :1"),
            (std::vector<std::string>{"B", "a", "A1", "1"}));
}

// Places count from 1 and point at where the construct begins, not where the text runs out.
TEST(SqlLexer, MalformedTextsAreRejectedWithTheirPlace) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"SELECT 'abc", "unterminated string at line 1, column 8"},
      {"SELECT 1\n/* x", "unterminated comment at line 2, column 1"},
      {"SELECT \"x", "unterminated quoted identifier at line 1, column 8"},
      {"SELECT [x", "unterminated quoted identifier at line 1, column 8"},
      {"WHERE A = : B", "':' without a parameter name at line 1, column 11"},
      {"SELECT ?", "unexpected character '?' at line 1, column 8"},
      {"SELECT 12AB", "malformed number at line 1, column 8"},
      {"SELECT \"\"", "empty quoted identifier at line 1, column 8"},
  };
  for (const Case& c : cases) {
    try {
      Tokenize(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TranslateError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace platform::dbserver::bridge
