/*
 * Parses filter texts and evaluates them on one fixed table of eight rows, then compares the
 * indexes of the rows that pass with the expected ones. Parsing resolves field names through the
 * table's resolver and reports errors with an offset into the text; evaluation takes one row at a
 * time and passes it only if the condition is true, not when it is unknown. Most tests are lists
 * of cases run through Matching and ExpectMatches, so the table's contents and row order are
 * shared by all those lists. The last test checks the LIKE matcher by itself.
 */
#include "platform/broker/filter/filter_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/broker/filter/like_pattern.h"
#include "tests/broker/filter/test_table.h"

namespace platform::broker {
namespace {

using base::Variant;
using testing::TestField;
using testing::TestRow;
using testing::TestTable;

// A date-time is a day number plus a fraction of a day, so the two parts can simply be added:
// 14:30 adds 14.5 / 24, about 0.604.
Variant Date(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
  return Variant::FromDateTime(base::EncodeDate(y, m, d) + base::EncodeTime(hh, nn, ss));
}

// Eight order items with text, numbers, date-times, Booleans, a blob and nulls. Texts are
// Windows-1252: "Feij\xE3o" is Feijão.
const TestTable& Items() {
  const Variant null = Variant::Null();
  // Row 2 has a null IDCHECK and row 6 an empty one, to keep the two apart. "A\xE7\xFA" is joined
  // to "car" at run time because a hex escape takes in all hex digits that follow, and the c and a
  // would become part of it.
  static const TestTable table(
      {{"NRPEDIDO", FieldValueKind::kText},
       {"NMPRODUTO", FieldValueKind::kText},
       {"QTDEAEXP", FieldValueKind::kNumber},
       {"DTENTPED", FieldValueKind::kDateTime},
       {"IDCHECK", FieldValueKind::kText},
       {"Unit Price", FieldValueKind::kNumber},
       {"ATIVO", FieldValueKind::kBoolean},
       {"FOTO", FieldValueKind::kOther}},
      {
          TestRow({"0000000101", "Arroz Tipo 1", 10, Date(2026, 3, 7), "S", 2.5, true,
                   base::Bytes{1, 2}}),
          TestRow({"0000000102", "arroz integral", 0.0, Date(2026, 3, 7, 14, 30), "N", 3.75, false,
                   null}),
          TestRow({"0000000103", "Feij\xE3o Preto", 25.5, Date(2026, 3, 8), null, 8, true, null}),
          TestRow({"0000000201", std::string("A\xE7\xFA") + "car", null, Date(2025, 1, 1), "S",
                   null, null, null}),
          TestRow({"0000000202", "Caf\xE9 500g", 3, null, "s", 12.9, true, null}),
          TestRow({"0000000203", "\xD3leo*Soja", std::int64_t{100}, Date(2025, 12, 31, 23, 59, 59),
                   "N", 7.2, false, null}),
          TestRow({"0000000301", "O'Brien Sal", -2, Date(2024, 6, 15), "", 1, true, null}),
          TestRow({"0000000302", null, 1e6, Date(2024, 2, 29), "S", 0.1, false, null}),
      });
  return table;
}

// Parses once and reuses the expression for all rows. A parse error is passed on to the caller.
std::vector<int> Matching(const std::string& text, const FilterOptions& options = {}) {
  const FilterExpression filter = FilterExpression::Parse(text, Items().Resolver(), options);
  std::vector<int> rows;
  for (std::size_t i = 0; i < Items().Rows().size(); ++i) {
    if (filter.Evaluate(Items().Rows()[i])) rows.push_back(static_cast<int>(i));
  }
  return rows;
}

// The two options are set by position: the first ignores case, the second turns off the trailing
// '*'. Reordering the members of FilterOptions would silently swap these constants.
constexpr FilterOptions kCaseInsensitive{true, false};
constexpr FilterOptions kNoPartialCompare{false, true};

struct MatchCase {
  const char* filter;
  std::vector<int> rows;
  // By default case counts and a trailing '*' is a wildcard.
  FilterOptions options = {};
};

// An exception is reported with the filter that raised it, and the loop goes on, so one broken
// case does not hide the ones after it.
void ExpectMatches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    try {
      EXPECT_EQ(Matching(c.filter, c.options), c.rows) << c.filter;
    } catch (const base::Exception& e) {
      ADD_FAILURE() << c.filter << ": " << e.Message();
    }
  }
}

// The result for blank filters and for conditions on constants, which are true whatever the row
// holds.
const std::vector<int> every_row = {0, 1, 2, 3, 4, 5, 6, 7};

// The last two cases differ in their parentheses alone. Row 1 has IDCHECK 'N' and ATIVO false: it
// passes the first, where AND covers just the 's' test, and fails the second, where AND covers the
// whole OR.
TEST(FilterExpression, ComparesTextNumbersAndBooleans) {
  ExpectMatches({
      {"", every_row},
      {"  \t ", every_row},
      {"IDCHECK = 'S'", {0, 3, 7}},
      {"idcheck='S'", {0, 3, 7}},
      {"IDCHECK = 's'", {4}},
      {"IDCHECK = 's'", {0, 3, 4, 7}, kCaseInsensitive},
      {"NMPRODUTO = 'O''Brien Sal'", {6}},
      {"NMPRODUTO = 'ARROZ INTEGRAL'", {}},
      {"NMPRODUTO = 'ARROZ INTEGRAL'", {1}, kCaseInsensitive},
      {"NMPRODUTO = 'feij\xC3O preto'", {2}, kCaseInsensitive},  // accented capital too
      // By byte value: capitals before small letters, accented letters after both.
      {"NMPRODUTO < 'B'", {0, 3}},
      {"NMPRODUTO >= 'a'", {1, 5}},
      {"IDCHECK = ''", {6}},
      {"QTDEAEXP > 5", {0, 2, 5, 7}},
      {"QTDEAEXP >= 10 AND QTDEAEXP <= 100", {0, 2, 5}},
      {"QTDEAEXP < 0 OR QTDEAEXP = 0", {1, 6}},
      {"QTDEAEXP <> 10", {1, 2, 4, 5, 6, 7}},
      {"QTDEAEXP = 25.5", {2}},
      {"QTDEAEXP = 1E6 AND QTDEAEXP = 1000000", {7}},
      {"[Unit Price] = 0.1", {7}},
      {"[unit price] * QTDEAEXP > 100", {2, 5, 7}},
      {"ATIVO", {0, 2, 4, 6}},
      {"ATIVO = True", {0, 2, 4, 6}},
      {"NOT ATIVO", {1, 5, 7}},
      {"ATIVO = FALSE", {1, 5, 7}},
      {"ATIVO OR IDCHECK = 'S'", {0, 2, 3, 4, 6, 7}},
      {"IDCHECK = 'N' OR IDCHECK = 's' AND ATIVO", {1, 4, 5}},  // AND binds tighter
      {"(IDCHECK = 'N' OR IDCHECK = 's') AND ATIVO", {4}},
  });
}

// "= NULL" and "<> NULL" with the literal act as IS NULL and IS NOT NULL, while "> NULL" passes
// nothing. Row 3, with quantity and ATIVO both null, shows the unknown state: it is missing from
// "QTDEAEXP > 5 OR ATIVO" and from its negation too. Row 7 passes "NOT (ATIVO AND IDCHECK = 'S')"
// because its ATIVO is false.
TEST(FilterExpression, NullsFollowThreeValuedLogic) {
  ExpectMatches({
      {"IDCHECK IS NULL", {2}},
      {"IDCHECK IS NOT NULL", {0, 1, 3, 4, 5, 6, 7}},
      {"IDCHECK = NULL", {2}},
      {"NULL <> IDCHECK", {0, 1, 3, 4, 5, 6, 7}},
      {"FOTO IS NOT NULL", {0}},
      // Neither a comparison with null nor its negation passes.
      {"IDCHECK <> 'S'", {1, 4, 5, 6}},
      {"NOT (IDCHECK = 'S')", {1, 4, 5, 6}},
      {"NOT QTDEAEXP > 5", {1, 4, 6}},
      {"IDCHECK > NULL", {}},
      // Unknown AND false is false, unknown OR true is true.
      {"NOT (ATIVO AND IDCHECK = 'S')", {1, 4, 5, 6, 7}},
      {"QTDEAEXP > 5 OR ATIVO", {0, 2, 4, 5, 6, 7}},
      {"NOT (QTDEAEXP > 5 OR ATIVO)", {1}},
      {"QTDEAEXP + 1 IS NULL", {3}},
      {"NRPEDIDO + IDCHECK IS NULL", {2}},
      {"Upper(NMPRODUTO) IS NULL", {7}},
      {"NMPRODUTO NOT LIKE 'A%'", {1, 2, 4, 5, 6}},
      // A null item leaves a miss unknown, as "x = 'S' OR x = NULL" would.
      {"IDCHECK NOT IN ('S', NULL)", {}},
      {"IDCHECK IN ('S', NULL)", {0, 3, 7}},
  });
}

// The wildcard works with the literal on either side of '='. A null still fails: row 7 is missing
// even from "= '*'". With partial compare off, the star is an ordinary character and the whole
// text has to be equal.
TEST(FilterExpression, PartialCompareWithATrailingStar) {
  ExpectMatches({
      {"NMPRODUTO = 'Arroz*'", {0}},
      {"NMPRODUTO = 'arroz*'", {0, 1}, kCaseInsensitive},
      {"'Arroz*' = NMPRODUTO", {0}},
      {"NMPRODUTO <> 'Arroz*'", {1, 2, 3, 4, 5, 6}},
      {"NMPRODUTO = '*'", {0, 1, 2, 3, 4, 5, 6}},
      {"NMPRODUTO = 'Arroz*'", {}, kNoPartialCompare},
      // Only a final '*' is a wildcard.
      {"NMPRODUTO = '\xD3leo*Soja'", {5}},
      {"NMPRODUTO = '\xD3leo*'", {}, kNoPartialCompare},
      {"NMPRODUTO > 'Arroz*'", {1, 2, 3, 4, 5, 6}},
  });
}

// In LIKE the wildcards are '%' and '_', and '*' is plain text, so '%*%' finds just the name that
// contains a star. List items may be expressions: 50 * 2 matches the quantity 100 in row 5. A date
// item without a time means midnight, so row 1, at 14:30 on 07/03/2026, is not found.
TEST(FilterExpression, LikeAndIn) {
  ExpectMatches({
      {"NMPRODUTO LIKE 'Arroz%'", {0}},
      {"NMPRODUTO LIKE '%arroz%'", {1}},
      {"NMPRODUTO LIKE '%ARROZ%'", {0, 1}, kCaseInsensitive},
      {"NMPRODUTO LIKE 'Caf_ 500g'", {4}},
      {"NMPRODUTO LIKE '%*%'", {5}},
      {"NMPRODUTO LIKE '_'", {}},
      {"NMPRODUTO LIKE '%'", {0, 1, 2, 3, 4, 5, 6}},
      {"NMPRODUTO LIKE NMPRODUTO", {0, 1, 2, 3, 4, 5, 6}},
      {"IDCHECK IN ('N', 's')", {1, 4, 5}},
      {"IDCHECK IN ('s')", {0, 3, 4, 7}, kCaseInsensitive},
      {"NRPEDIDO NOT IN ('0000000101', '0000000102')", {2, 3, 4, 5, 6, 7}},
      {"QTDEAEXP IN (0, 3, 50 * 2)", {1, 4, 5}},
      {"DTENTPED IN ('07/03/2026', '29/02/2024')", {0, 7}},
  });
}

// Operators of equal rank group from the left: 7 - 2 - 1 is 4, not 6, and 8 / 2 / 2 is 2, not 8.
// Substring counts from 1, so position 8 of "0000000201" gives "201". A start past the end or a
// negative length gives an empty text, a length that is too long stops at the end, and a null text
// stays null.
TEST(FilterExpression, ArithmeticAndTextFunctions) {
  ExpectMatches({
      {"-QTDEAEXP = 2", {6}},
      {"QTDEAEXP * 2 + 1 = 21", {0}},
      {"1 + 2 * 3 = 7 AND (1 + 2) * 3 = 9 AND 7 - 2 - 1 = 4 AND 8 / 2 / 2 = 2", every_row},
      {"(QTDEAEXP - 1) * 2 = 4", {4}},
      {"QTDEAEXP / 4 = 2.5", {0}},
      {"- -QTDEAEXP = +10", {0}},
      {"NRPEDIDO + '-' + IDCHECK = '0000000101-S'", {0}},
      {"Upper(NMPRODUTO) = 'ARROZ INTEGRAL'", {1}},
      {"UPPER(NMPRODUTO) = 'CAF\xC9 500G'", {4}},
      {"Lower(NMPRODUTO) = 'feij\xE3o preto'", {2}},
      {"Substring(NRPEDIDO, 8) = '201'", {3}},
      {"Substring(NRPEDIDO, 8, 1) = '3'", {6, 7}},
      {"Substring(NRPEDIDO, 0, 3) = '000' AND Substring(NRPEDIDO, 11) = ''", every_row},
      {"Substring(NMPRODUTO, 7, 1000) = 'Tipo 1'", {0}},
      {"Substring(NMPRODUTO, 1, -1) = ''", {0, 1, 2, 3, 4, 5, 6}},
      {"Trim('  x ') = 'x' AND TrimLeft(' x ') = 'x ' AND TrimRight(' x ') = ' x'", every_row},
      {"Trim(' ' + IDCHECK + ' ') = 'N'", {1, 5}},
  });
}

// A text compared with a date-time is read as day/month/year, and without a time it means
// midnight: '07/03/2026' equals row 0 but not row 1, which needs Date() to drop its 14:30.
// Compared with numbers, a date-time is its day number; 7 March 2026 is 46088, inside the range
// 46000 to 46100.5. The GetDate cases rely on a system clock set later than 2000.
TEST(FilterExpression, DatesUseTheProcessDateFormat) {
  ExpectMatches({
      {"DTENTPED = '07/03/2026'", {0}},
      {"'07/03/2026 14:30' = DTENTPED", {1}},
      {"DTENTPED >= '07/03/2026'", {0, 1, 2}},
      {"DTENTPED < '01/01/2025'", {6, 7}},
      {"Date(DTENTPED) = '07/03/2026'", {0, 1}},
      {"Time(DTENTPED) > 0", {1, 5}},
      {"DTENTPED > 46000 AND DTENTPED < 46100.5", {0, 1, 2, 5}},
      {"Year(DTENTPED) = 2025", {3, 5}},
      {"Month(DTENTPED) = 2 AND Day(DTENTPED) = 29", {7}},
      {"Hour(DTENTPED) = 14 AND Minute(DTENTPED) = 30", {1}},
      {"Second(DTENTPED) = 59", {5}},
      {"Year('15/06/2024') = 2024", every_row},
      {"DTENTPED + 1 = '08/03/2026'", {0}},
      {"DTENTPED - 1 = '31/12/2024'", {3}},
      {"DTENTPED - DTENTPED = 0", {0, 1, 2, 3, 5, 6, 7}},
      {"GetDate > '01/01/2000' AND GetDate() > '01/01/2000'", every_row},
      {"Year(GetDate) < 2000", {}},
  });
}

// Offsets count from 0. A filter that ends too early is reported at its length, 10 for "IDCHECK =
// "; an unclosed string or bracket at the character that opens it; operands that do not fit
// together at the operator; and a wrong argument or an unreadable date at that operand itself.
TEST(FilterExpression, MalformedFiltersNameTheOffset) {
  struct Case {
    const char* filter;
    std::size_t offset;
    const char* message;  // part of the message
  } cases[] = {
      {"IDCHECK = ", 10, "operand expected but end of filter found"},
      {"IDCHECK = 'S' AND", 17, "operand expected but end of filter found"},
      {"IDCHECK = 'S", 10, "unterminated string"},
      {"(IDCHECK = 'S'", 14, "')' expected but end of filter found"},
      {"IDCHECK = 'S')", 13, "operator or end of filter expected but ')' found"},
      {"QTDEAEXP = 1 = 2", 13, "operator or end of filter expected but '=' found"},
      {"IDCHECK == 'S'", 9, "operand expected but '=' found"},
      {"AND = 1", 0, "operand expected but 'AND' found"},
      {"IDCHECK = 'S' # 1", 14, "unexpected character '#'"},
      {"QTDEAEXP = 12abc", 11, "malformed number"},
      {"QTDEAEXP = 1.2.3", 11, "malformed number"},
      {"QTDEAEXP = 1e999", 11, "number out of range"},
      {"[Unit Price = 2", 0, "']' expected"},
      {"[] = 1", 0, "field name expected"},
      {"ATIVO AND NOPE = 1", 10, "field 'NOPE' not found"},
      {"[No Such] IS NULL", 0, "field 'No Such' not found"},
      {"QTDEAEXP > 5 AND Foo(1) = 2", 17, "unknown function 'Foo'"},
      {"Substring(NRPEDIDO) = 'x'", 0, "function Substring takes 2 or 3 argument(s), not 1"},
      {"GetDate(1) > 0", 0, "function GetDate takes 0 argument(s), not 1"},
      {"Year(NRPEDIDO) = 1", 5, "argument 1 of Year takes DateTime, not Text"},
      {"QTDEAEXP = 'abc'", 9, "type mismatch: cannot compare Number with Text"},
      {"ATIVO = 1", 6, "cannot compare Boolean with Number"},
      {"DTENTPED = NRPEDIDO", 9, "cannot compare DateTime with Text"},
      {"QTDEAEXP IN (1, 'a')", 16, "cannot compare Number with Text"},
      {"DTENTPED = '31/02/2026'", 11, "'31/02/2026' is not a valid date (dd/MM/yyyy)"},
      {"DTENTPED = 'Arroz*'", 11, "is not a valid date"},
      {"NMPRODUTO LIKE 5", 15, "LIKE takes Text, not Number"},
      {"QTDEAEXP + 'a' = 1", 9, "operator '+' cannot combine Number with Text"},
      {"DTENTPED * 2 > 0", 9, "operator '*' cannot combine DateTime with Number"},
      {"-'x' = 1", 1, "sign '-' takes Number, not Text"},
      {"QTDEAEXP", 0, "condition expected, not Number"},
      {"QTDEAEXP = 1 AND 2", 17, "condition expected, not Number"},
      {"NOT 'x'", 4, "condition expected, not Text"},
      {"IDCHECK IS 'S'", 11, "NULL expected but ''S'' found"},
      {"IDCHECK NOT = 'S'", 12, "LIKE or IN expected after NOT but '=' found"},
      {"QTDEAEXP IN ()", 13, "operand expected but ')' found"},
      {"QTDEAEXP IN 1", 12, "'(' expected but '1' found"},
      {"FOTO = 1", 0, "field 'FOTO' can only be tested with IS NULL"},
  };
  // A case passes only if Parse throws EFilterError; nothing is evaluated. Any other exception
  // leaves the loop and ends the test.
  for (const Case& c : cases) {
    try {
      FilterExpression::Parse(c.filter, Items().Resolver());
      ADD_FAILURE() << c.filter << ": accepted";
    } catch (const EFilterError& e) {
      EXPECT_EQ(e.Offset(), c.offset) << c.filter << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.filter << ": " << e.Message();
      // The offset is checked in the message as well as in Offset(), since the text may be all
      // that a user gets to see.
      EXPECT_NE(e.Message().find("at offset " + std::to_string(c.offset)), std::string::npos)
          << e.Message();
    }
  }
}

// Gives an empty text when n is 0 or less.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(FilterExpression, NestingAndLengthAreLimited) {
  // The cases are built from the constant, so they follow when the limit changes. Two of them also
  // need room in kMaxFilterLength: the 50000 parentheses have to be refused for their depth and
  // not for their length, and the long OR chain below has 2000 * 17 + 13 = 34013 characters.
  const int limit = kMaxFilterDepth;
  // Up to the limit is fine.
  EXPECT_EQ(Matching(Repeat("(", limit) + "ATIVO" + Repeat(")", limit)), Matching("ATIVO"));
  // An odd number of NOTs equals a single one, so this expectation holds only while the limit is
  // an even number.
  EXPECT_EQ(Matching(Repeat("NOT ", limit - 1) + "ATIVO"), Matching("NOT ATIVO"));

  struct Case {
    std::string filter;
    // Each offset points at the first element beyond the limit. "NOT " has 4 characters, so the
    // one numbered limit + 1 starts at 4 * limit. For "Upper(" it is the parenthesis, 5 characters
    // into the call. In the chain, 8 characters of field name and limit - 1 groups of " + 1" come
    // before the last group, whose '+' follows one space.
    std::size_t offset;
  } cases[] = {
      {Repeat("(", limit + 1) + "ATIVO" + Repeat(")", limit + 1), std::size_t(limit)},
      {Repeat("(", 50000), std::size_t(limit)},  // never recursed into
      {Repeat("NOT ", limit + 1) + "ATIVO", std::size_t(4 * limit)},
      {Repeat("-", limit + 1) + "1 = 1", std::size_t(limit)},
      {Repeat("Upper(", limit + 1) + "'a'" + Repeat(")", limit + 1), std::size_t(6 * limit + 5)},
      // A chain of operators deepens the tree without nesting; the error names the operator.
      {"QTDEAEXP" + Repeat(" + 1", limit) + " = 0", std::size_t(8 + 4 * (limit - 1) + 1)},
      {std::string(kMaxFilterLength + 1, ' '), kMaxFilterLength},
  };
  for (const Case& c : cases) {
    try {
      FilterExpression::Parse(c.filter, Items().Resolver());
      // Shortened because some of these filters are tens of thousands of characters long.
      ADD_FAILURE() << c.filter.substr(0, 40) << ": accepted";
    } catch (const EFilterError& e) {
      EXPECT_EQ(e.Offset(), c.offset) << e.Message();
    }
  }

  // Long chains of AND and OR stay shallow, however many conditions a client sends.
  EXPECT_EQ(Matching(Repeat("IDCHECK = 'x' OR ", 2000) + "IDCHECK = 'S'"),
            (std::vector<int>{0, 3, 7}));
  // Here ATIVO has to hold as well, so of the rows 0, 2, 5 and 7 with a quantity above 5 only 0
  // and 2 remain.
  EXPECT_EQ(Matching(Repeat("ATIVO AND ", 2000) + "QTDEAEXP > 5"), (std::vector<int>{0, 2}));
}

// The divisor is a field, so parsing cannot tell that it will be zero; the error belongs to the
// row being evaluated. The same filter works on row 4, where 10 / 3 is above 1, and throws on row
// 1, whose quantity is 0.
TEST(FilterExpression, DivisionByZeroFailsOnlyWhereItHappens) {
  const FilterExpression filter =
      FilterExpression::Parse("QTDEAEXP / [Unit Price] > 1", Items().Resolver());
  EXPECT_FALSE(filter.Evaluate(Items().Rows()[3]));  // null operands: no division
  const FilterExpression by_zero = FilterExpression::Parse("10 / QTDEAEXP > 1", Items().Resolver());
  EXPECT_TRUE(by_zero.Evaluate(Items().Rows()[4]));
  EXPECT_THROW(by_zero.Evaluate(Items().Rows()[1]), base::EMathError);
}

TEST(FilterExpression, FieldsResolveAtParseTimeAndCopiesShareTheTree) {
  // Counts the calls to the resolver. The number must stay at 1 through the copy and both
  // evaluations, which shows that the parsed expression keeps what it found and does not look
  // names up again for each row.
  int lookups = 0;
  const FieldResolver counting = [&](std::string_view name) {
    ++lookups;
    return Items().Resolver()(name);
  };
  const FilterExpression filter = FilterExpression::Parse("IDCHECK = 'S'", counting);
  EXPECT_EQ(lookups, 1);
  const FilterExpression copy = filter;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_TRUE(copy.Evaluate(Items().Rows()[0]));
  EXPECT_FALSE(copy.Evaluate(Items().Rows()[1]));
  EXPECT_EQ(lookups, 1);
}

// The pattern has to cover the whole text: "ab" does not match "abc", and "%b" does not either, as
// the c is left over. '%' may stand for nothing, '_' needs exactly one character.
TEST(LikeMatch, WildcardsMatchWholeTextsInPolynomialTime) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"", "", true},           {"", "%", true},
      {"", "_", false},         {"abc", "abc", true},
      {"abc", "ab", false},     {"abc", "a_c", true},
      {"abc", "%c", true},      {"abc", "%b", false},
      {"abc", "a%%c", true},    {"abc", "%a%b%c%", true},
      {"aXbXc", "a%b%c", true}, {"ab", "a%b%c", false},
      {"a%b", "a%b", true},     {"mississippi", "m%iss%ppi", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LikeMatch(c.text, c.pattern), c.match) << c.text << " LIKE " << c.pattern;
  }
  // Backtracking over every '%' would take astronomically long here.
  const std::string text(20000, 'a');
  EXPECT_FALSE(LikeMatch(text, Repeat("%a", 30) + "%b"));
  EXPECT_TRUE(LikeMatch(text + "b", Repeat("%a", 30) + "%b"));
}

}  // namespace
}  // namespace platform::broker
