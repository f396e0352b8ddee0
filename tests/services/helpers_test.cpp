#include "services/helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "platform/base/errors.h"
#include "platform/base/format_settings.h"

namespace services {
namespace {

using platform::base::EMathError;

// The values are doubles, as fields and interface arguments deliver them: the ties and
// near-ties below are decided on the binary value of the double's fraction.
TEST(Arredonda, RoundsToNearestEvenOnTheBinaryFraction) {
  struct Case {
    int decimals;
    double value;
    long double expected;
  } cases[] = {
      {3, 1.0005, 1.0L},     // fraction just below 0.0005
      {3, 2.0005, 2.001L},   // fraction just above 0.0005
      {2, 0.125, 0.12L},     // exact tie, to even
      {2, 0.375, 0.38L},     // exact tie, to even
      {0, 2.5, 2.0L},        // with 0 decimals a half always goes toward zero
      {0, 3.5, 3.0L},
      {0, -2.5, -2.0L},
      {3, 1.9996, 2.0L},     // the fraction carries into the integer part
      {3, -1.9996, -2.0L},
      {3, -0.9996, -1.0L},
      {3, -0.25, -0.25L},    // minus sign written before a zero integer part
      {3, -0.0004, 0.0L},
      {3, 0.0025, 0.003L},   // x 1000 is just above 2.5 in extended, exactly 2.5 in double
      {3, 0.0055, 0.005L},   // just below 5.5 in extended, exactly 5.5 in double
      {3, 12.3456, 12.346L},
      {3, 100.0004, 100.0L},
      {9, 0.1234567894, 0.123456789L},
      {12, 0.1234567894, 0.123456789L},  // more than 9 decimals count as 9
      {12, 0.9999999996, 1.0L},
      {3, 2147483647.0, 2147483647.0L},
      {3, -2147483648.0, -2147483648.0L},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Arredonda(c.decimals, c.value), c.expected)
        << "Arredonda(" << c.decimals << ", " << c.value << ")";
  }
}

TEST(Arredonda, ResultIsTheExtendedValueOfItsDecimalText) {
  // Not the double 2.001 widened: the nearest extended value to the text "2.001".
  EXPECT_EQ(Arredonda(3, 2.0005), 2.001L);
  EXPECT_NE(Arredonda(3, 2.0005), static_cast<long double>(2.001));
}

TEST(Arredonda, WorksWithACommaDecimalSeparator) {
  const platform::base::FormatSettings saved = platform::base::GetFormatSettings();
  platform::base::FormatSettings comma = saved;
  comma.decimal_separator = ',';
  platform::base::SetFormatSettings(comma);
  EXPECT_EQ(Arredonda(3, -0.25), -0.25L);
  EXPECT_EQ(Arredonda(3, 2.0005), 2.001L);
  platform::base::SetFormatSettings(saved);
}

TEST(Arredonda, RejectsWhatTheRuleDoesNotCover) {
  const long double rejected[] = {
      2147483648.0L,                                // integer part beyond 32 bits
      -2147483649.0L,
      2147483647.9996L,                             // carry leaves the 32-bit range
      1e20L,
      std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
  };
  for (long double value : rejected) EXPECT_THROW(Arredonda(3, value), EMathError) << value;
  EXPECT_THROW(Arredonda(-1, 12.5), EMathError);
}

TEST(Potencia, PowersOfTenRoundToTheExactInteger) {
  for (int n = 0; n <= 9; ++n) {
    long double exact = 1;
    for (int i = 0; i < n; ++i) exact *= 10;
    EXPECT_NEAR(Potencia(10, n), exact, exact * 1e-15L) << n;
  }
  EXPECT_NEAR(Potencia(2, -2), 0.25L, 1e-18L);
  EXPECT_THROW(Potencia(0, 2), EMathError);
  EXPECT_THROW(Potencia(-10, 2), EMathError);
  EXPECT_THROW(Potencia(10, 100000), EMathError);
}

TEST(PreencheZeros, PadsOnlyNumericTextShorterThanTheWidth) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"7", 3, "007"},
      {"12.5", 6, "0012.5"},
      {" 12 ", 2, " 12 "},       // trimmed length equals width: the input as given
      {" 12345 ", 3, "12345"},   // longer than width: trimmed, not cut
      {" 7\t", 3, "007"},
      {"1a", 5, "1a"},
      {"-7", 5, "-7"},
      {"1,5", 5, "1,5"},
      {"   ", 5, "   "},
      {"", 3, ""},
      {"0", 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreencheZeros(c.text, c.width), c.expected)
        << "'" << c.text << "' width " << c.width;
  }
}

TEST(EmBranco, OnlySpacesAreBlank) {
  EXPECT_TRUE(EmBranco(""));
  EXPECT_TRUE(EmBranco("   "));
  EXPECT_FALSE(EmBranco("\t"));
  EXPECT_FALSE(EmBranco("  a "));
}

TEST(Direita, TakesTheLastCharactersOfALongEnoughText) {
  EXPECT_EQ(Direita("ABCDEF", 3), "DEF");
  EXPECT_EQ(Direita("ABC", 3), "ABC");
  EXPECT_EQ(Direita("AB", 3), "AB");
  EXPECT_EQ(Direita("", 3), "");
  EXPECT_EQ(Direita("ABC", 0), "");
  EXPECT_EQ(Direita("00000000001234", 10), "0000001234");
}

TEST(Espera, WaitsAtLeastTheGivenSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Espera(1);
  EXPECT_GT(Clock::now() - start, std::chrono::seconds(1));

  const Clock::time_point before_zero = Clock::now();
  Espera(0);
  EXPECT_GT(Clock::now(), before_zero);
}

}  // namespace
}  // namespace services
