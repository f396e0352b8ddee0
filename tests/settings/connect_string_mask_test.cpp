/*
 * Runs connect strings through MaskConnectStringPassword and compares the results with the text
 * that may be shown, in which "***" replaces the password.
 */
#include "settings/connect_string_mask.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(ConnectStringMask, HidesEveryPasswordForm) {
  struct Case {
    const char* connect_string;
    const char* shown;
  } cases[] = {
      {"User ID=u;Password=secret;Data Source=d", "User ID=u;Password=***;Data Source=d"},
      {"User ID=u;PASSWORD=secret", "User ID=u;PASSWORD=***"},
      {"password=secret;Provider=X", "password=***;Provider=X"},
      {"DSN=x; Pwd = secret ;UID=u", "DSN=x; Pwd =***;UID=u"},
      {"Password='se;cr''et';User ID=u", "Password=***;User ID=u"},
      {"Password=\"se;cret\"junk;User ID=u", "Password=***;User ID=u"},
      {"PWD={se;cr}}et};UID=u", "PWD=***;UID=u"},
      {"Password=;User ID=u", "Password=***;User ID=u"},
      {"Password='never closed;User ID=u", "Password=***"},
      {"scott/tiger@ORCL", "scott/***@ORCL"},
      {"scott/ti@ger@ORCL", "scott/***@ORCL"},
      {"scott/tiger", "scott/***"},
      {"/@", "/***@"},
      {"u/p@(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1521)))",
       "u/***@(DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1521)))"},
      {"Provider=SQLOLEDB;Data Source=h;Initial Catalog=c",
       "Provider=SQLOLEDB;Data Source=h;Initial Catalog=c"},
      {"OldPasswordHint=x;flag;", "OldPasswordHint=x;flag;"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskConnectStringPassword(c.connect_string), c.shown) << c.connect_string;
  }
}

}  // namespace
}  // namespace settings
