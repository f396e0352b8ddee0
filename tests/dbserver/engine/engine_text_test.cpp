// The text forms the back ends share: date-times as the engines store and print them, and
// the table a statement writes.
#include <gtest/gtest.h>

#include "platform/base/date_time.h"
#include "platform/dbserver/engine/date_time_text.h"
#include "platform/dbserver/engine/statement_target.h"

namespace platform::dbserver {
namespace {

using base::EncodeDate;
using base::EncodeTime;

// A date-time is a count of days with the time of day as a fraction, and day 0 is 30 December
// 1899. The cases fix the padding: milliseconds appear even when zero, and year 1 is written as
// 0001.
TEST(EngineDateTimeText, WritesFixedWidthWithMilliseconds) {
  EXPECT_EQ(DateTimeToEngineText(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 123)),
            "2024-02-29 23:59:58.123");
  EXPECT_EQ(DateTimeToEngineText(0.0), "1899-12-30 00:00:00.000");
  // Before the epoch the fraction counts forward from midnight: -1.25 is 29 Dec, 06:00.
  EXPECT_EQ(DateTimeToEngineText(-1.25), "1899-12-29 06:00:00.000");
  EXPECT_EQ(DateTimeToEngineText(EncodeDate(1, 1, 1)), "0001-01-01 00:00:00.000");
}

// Covers the optional parts of the text. Digits past the milliseconds are rounded, with carry:
// 10:00:00.9996 becomes 10:00:01.000, and 23:59:59.9999 on 29 February 2024 becomes midnight on 1
// March. A zone offset is accepted but not applied, so 10:00:00-03:30 stays 10:00:00. A time alone
// falls on day 0.
TEST(EngineDateTimeText, ReadsWhatTheEnginesPrint) {
  const struct {
    const char* text;
    base::TDateTime expected;
  } cases[] = {
      {"2024-02-29 23:59:58.123", EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 123)},
      {"2024-02-29 23:59:58", EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58)},
      {"2024-02-29T10:05", EncodeDate(2024, 2, 29) + EncodeTime(10, 5, 0)},
      {"2024-02-29", EncodeDate(2024, 2, 29)},
      {"2024-02-29 10:00:00.1234567", EncodeDate(2024, 2, 29) + EncodeTime(10, 0, 0, 123)},
      {"2024-02-29 10:00:00.9996", EncodeDate(2024, 2, 29) + EncodeTime(10, 0, 1, 0)},
      {"2024-02-29 23:59:59.9999", EncodeDate(2024, 3, 1)},
      {"2024-02-29 10:00:00.5+00", EncodeDate(2024, 2, 29) + EncodeTime(10, 0, 0, 500)},
      {"2024-02-29 10:00:00-03:30", EncodeDate(2024, 2, 29) + EncodeTime(10, 0, 0)},
      {"1899-12-29 06:00:00.000", -1.25},
      {"10:30:00", EncodeTime(10, 30, 0)},
  };
  for (const auto& c : cases) {
    base::TDateTime value = -99;
    ASSERT_TRUE(ParseEngineDateTime(c.text, value)) << c.text;
    // Compares the texts rather than the doubles, so a difference far below a millisecond in the
    // floating-point sums does not fail the test.
    EXPECT_EQ(DateTimeToEngineText(value), DateTimeToEngineText(c.expected)) << c.text;
  }
  // Rejected are impossible values (30 February, hour 25, second 61), fields of the wrong width,
  // and text left over after a valid time.
  for (const char* bad : {"", "2024-02-30", "2024-2-29", "2024-02-29 25:00", "24-02-29",
                          "2024-02-29 10:00:00 BC", "12345-01-01", "abc", "2024-02-29 10:00:61"}) {
    base::TDateTime value;
    EXPECT_FALSE(ParseEngineDateTime(bad, value)) << bad;
  }
}

// The table comes back without schema, quotes or brackets and in the case it was written in.
// REPLACE counts as an insert. A statement that starts with WITH, or a DELETE without FROM, yields
// kOther and an empty table.
TEST(StatementTarget, FindsTheWrittenTable) {
  const struct {
    const char* sql;
    StatementVerb verb;
    const char* table;
  } cases[] = {
      {"INSERT INTO GRADEDISTR (A) VALUES (1)", StatementVerb::kInsert, "GRADEDISTR"},
      {"  insert\ninto itgradedistr values (1)", StatementVerb::kInsert, "itgradedistr"},
      {"INSERT OR REPLACE INTO t VALUES (1)", StatementVerb::kInsert, "t"},
      {"REPLACE INTO t VALUES (1)", StatementVerb::kInsert, "t"},
      {"-- note\n/* x */ UPDATE app.\"Grade\" SET a = 1", StatementVerb::kUpdate, "Grade"},
      {"UPDATE OR IGNORE t SET a = 1", StatementVerb::kUpdate, "t"},
      {"DELETE FROM [My Table] WHERE 1 = 1", StatementVerb::kDelete, "My Table"},
      {"delete from s.t", StatementVerb::kDelete, "t"},
      {"SELECT * FROM t", StatementVerb::kOther, ""},
      {"WITH x AS (SELECT 1) DELETE FROM t", StatementVerb::kOther, ""},
      {"DELETE t", StatementVerb::kOther, ""},
      {"", StatementVerb::kOther, ""},
  };
  for (const auto& c : cases) {
    const StatementTarget t = FindStatementTarget(c.sql);
    EXPECT_EQ(t.verb, c.verb) << c.sql;
    EXPECT_EQ(t.table, c.table) << c.sql;
  }
}

}  // namespace
}  // namespace platform::dbserver
