// The SQLite form of the bridge's text: placeholders renumbered for the engine, session
// values as extra parameters, quotes untouched.
#include "platform/dbserver/product/sqlite_text.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"

namespace platform::dbserver {
namespace {

using bridge::SessionFunction;

// Feeds ToSqliteText a table of bridge texts, each with its count of caller parameters, and
// compares the engine text and the list of session values it returns. Caller placeholders keep
// their numbers, and session functions take the numbers that follow, in order of first use. A last
// test checks that numbers outside the declared range are refused.
struct Case {
  const char* bridge_text;
  std::size_t parameters;
  std::string engine_text;
  std::vector<SessionFunction> session_values;
};

TEST(SqliteText, RenumbersPlaceholdersAndBindsSessionValuesOnce) {
  // The call that reports too many rows becomes plain SQL text built around the marker, so it
  // takes no parameter.
  const std::string marker = std::string("json_extract('{}', '") + kTooManyRowsMarker + "')";
  // With one caller parameter, the first session function gets $2 and the next $3. A repeated
  // function shares its number, even when written with blanks before its brackets.
  const Case cases[] = {
      {"SELECT A FROM T WHERE B = ?1 AND C = ?2 OR D = ?1",
       2,
       "SELECT A FROM T WHERE B = $1 AND C = $2 OR D = $1",
       {}},
      {"INSERT INTO T (A, B, C) VALUES (mss_spid(), ?1, mss_getdate())",
       1,
       "INSERT INTO T (A, B, C) VALUES ($2, $1, $3)",
       {SessionFunction::kMssSpid, SessionFunction::kMssGetDate}},
      {"VALUES (mss_spid(), mss_spid ( ), ?1)",
       1,
       "VALUES ($2, $2, $1)",
       {SessionFunction::kMssSpid}},
      {"SELECT 'ora_sessionid() ?1', \"mss_spid()\" FROM T WHERE X = ora_sessionid()",
       0,
       "SELECT 'ora_sessionid() ?1', \"mss_spid()\" FROM T WHERE X = $1",
       {SessionFunction::kOraSessionId}},
      {"SELECT CASE WHEN COUNT(*) > 1 THEN ora_too_many_rows() ELSE MIN(SID) END FROM V$SESSION",
       0,
       "SELECT CASE WHEN COUNT(*) > 1 THEN " + marker + " ELSE MIN(SID) END FROM V$SESSION",
       {}},
      {"SELECT ora_sysdate_x, 1E5, 'it''s' FROM T",
       0,
       "SELECT ora_sysdate_x, 1E5, 'it''s' FROM T",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bridge_text);
    const SqliteText t = ToSqliteText(c.bridge_text, c.parameters);
    EXPECT_EQ(t.text, c.engine_text);
    EXPECT_EQ(t.session_values, c.session_values);
  }
  EXPECT_TRUE(ToSqliteText("SELECT O.NAME FROM SYSOBJECTS O", 0).names.contains("SYSOBJECTS"));
}

TEST(SqliteText, RefusesWhatTheBridgeNeverPrints) {
  // One parameter is declared, so 2 lies above the range and 0 below it.
  for (const char* text : {"SELECT ?2 FROM T", "SELECT ?0 FROM T"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ToSqliteText(text, 1), base::EDatabaseError);
  }
}

}  // namespace
}  // namespace platform::dbserver
