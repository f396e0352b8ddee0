#include "platform/dbserver/counters/alphanumeric_code.h"

#include <gtest/gtest.h>

namespace platform::dbserver::counters {
namespace {

TEST(AlphanumericCodeTest, AdvancesLikeAnOdometerKeepingTheWidth) {
  struct Case {
    const char* last;
    std::int64_t steps;
    const char* next;
  };
  const Case cases[] = {
      {"", 1, "1"},    // a new counter
      {"", 36, "10"},  // a block drawn by a new counter
      {"9", 1, "A"},   // digits before letters
      {"Z", 1, "10"},  // the only growth: every digit carries
      {"ZZ", 1, "100"},
      {"00Z9", 1, "00ZA"},  // leading zeros stay
      {"0ZZ", 1, "100"},    // a carry into a zero keeps the width
      {"A000", 36 * 36, "A100"},
      {"1", 35, "10"},
      {"0", 1'000'000'000, "GJDGXS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvanceAlphanumericCode(c.last, c.steps), c.next) << c.last << " + " << c.steps;
  }
}

TEST(AlphanumericCodeTest, AcceptsOnlyUpperCaseDigitsAndLetters) {
  for (const char* good : {"0", "Z", "09AZ", "00000000000000000001"}) {
    EXPECT_TRUE(IsAlphanumericCode(good)) << good;
  }
  for (const char* bad : {"", "a", "1-2", " 1", "1 ", "\xC7"}) {
    EXPECT_FALSE(IsAlphanumericCode(bad)) << bad;
  }
}

}  // namespace
}  // namespace platform::dbserver::counters
