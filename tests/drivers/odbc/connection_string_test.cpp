/*
 * Checks how ODBC connection strings are split into attributes, how malformed ones are refused,
 * and how passwords are masked or extracted. The tests are tables of input and expected result,
 * and the input text labels most failures. Refusal and masking share one concern: a password must
 * not reach a message.
 */
#include "platform/drivers/odbc/connection_string.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"

namespace platform::drivers::odbc {
namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Flattens the attributes into plain pairs, which compare with == and which the test framework can
// print.
KeyValues Parsed(std::string_view text) {
  KeyValues out;
  for (const ConnectionAttribute& a : ParseConnectionString(text)) {
    out.emplace_back(a.keyword, a.value);
  }
  return out;
}

// The third case combines the rules: blanks around keyword and value are dropped, the empty
// attribute between semicolons is skipped, and inside braces ";" and "=" are plain text while "}}"
// stands for one "}", giving x;y=z}. In the last case only the first "=" separates.
TEST(ConnectionStringTest, ReadsAttributesAsWritten) {
  const struct {
    const char* text;
    KeyValues expected;
  } cases[] = {
      {"DSN=grade;UID=u;PWD=p", {{"DSN", "grade"}, {"UID", "u"}, {"PWD", "p"}}},
      {"DRIVER={PostgreSQL Unicode};Server=h", {{"DRIVER", "PostgreSQL Unicode"}, {"Server", "h"}}},
      {" DSN = a b ; ;PWD={x;y=z}}} ;", {{"DSN", "a b"}, {"PWD", "x;y=z}"}}},
      {"PWD={}", {{"PWD", ""}}},
      {"PWD=", {{"PWD", ""}}},
      {"Database=/tmp/a=b.db", {{"Database", "/tmp/a=b.db"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

// Positions count from 1: "DSN=x;" fills characters 1 to 6, so the faulty attribute after it
// starts at 7, and the brace after "PWD=" is at 11.
TEST(ConnectionStringTest, RefusesMalformedStringsWithoutRepeatingThem) {
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"", "empty"},
      {" ; ", "empty"},
      {"DSN=x;secretword", "at character 7: an attribute has no \"=\""},
      {"DSN=x;=secretword", "at character 7: an attribute has no keyword"},
      {"DSN=x;PWD={secretword", "at character 11: a value opened with \"{\" is not closed"},
      {"PWD={secret}word;DSN=x", "at character 13: text follows the \"}\""},
  };
  for (const auto& c : cases) {
    try {
      ParseConnectionString(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const base::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
      // Each input with a password-like part contains "secret", so finding it in the message means
      // the input was echoed.
      EXPECT_EQ(e.Message().find("secret"), std::string::npos) << e.Message();
    }
  }
}

// Keywords match in any case and blanks around a value survive. A braced value ends at its single
// "}", so "{se;cr}}et}" is masked whole; with no closing brace the mask runs to the end of the
// string and takes DSN=a with it.
TEST(ConnectionStringTest, MasksEveryPasswordValueAndKeepsTheRest) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"DSN=a;UID=u;PWD=secret", "DSN=a;UID=u;PWD=***"},
      {"pwd={se;cr}}et};DSN=a", "pwd=***;DSN=a"},
      {"Password = secret ;PWD=other", "Password = *** ;PWD=***"},
      {"DSN=a;PWD=", "DSN=a;PWD=***"},
      {"DSN=a", "DSN=a"},
      // Malformed strings still lose their passwords.
      {"PWD={secret;DSN=a", "PWD=***"},
      {"junk;PWD=secret", "junk;PWD=***"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskPassword(c.text), c.masked) << c.text;
  // The second argument replaces the default stars.
  EXPECT_EQ(MaskPassword("DSN=a;PWD=secret;", ""), "DSN=a;PWD=;");
  // Extracted passwords come back without their braces, in the order written.
  EXPECT_EQ(PasswordsOf("PWD={a;b};Password=c;UID=d"), (std::vector<std::string>{"a;b", "c"}));
}

}  // namespace
}  // namespace platform::drivers::odbc
