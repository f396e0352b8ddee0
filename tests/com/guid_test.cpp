/*
 * Exercises the conversion of GUID text to fields and back, the refusal of malformed text, and
 * comparison and hashing by value. Parse works in constant expressions as well as at run time. For
 * a bad form TryParse returns an empty optional, while Parse throws EConvertError.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/base/errors.h"

namespace platform::com {
namespace {

TEST(Guid, ParsesFieldsAndFormatsUpperCase) {
  constexpr GUID guid = GUID::Parse("{8ff457dd-2087-478A-85FF-3c5a2c64ce42}");
  static_assert(guid.data1 == 0x8FF457DD && guid.data2 == 0x2087 && guid.data3 == 0x478A);
  // The last two groups fill data4 in text order, so 85FF gives 0x85 and then 0xFF.
  EXPECT_EQ(guid.data4, (std::array<std::uint8_t, 8>{0x85, 0xFF, 0x3C, 0x5A, 0x2C, 0x64, 0xCE,
                                                    0x42}));
  EXPECT_EQ(guid.ToString(), "{8FF457DD-2087-478A-85FF-3C5A2C64CE42}");
  EXPECT_EQ(GUID::Parse(guid.ToString()), guid);
  EXPECT_EQ(GUID_NULL.ToString(), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, RejectsOtherForms) {
  const char* rejected[] = {
      "",
      "8FF457DD-2087-478A-85FF-3C5A2C64CE42",      // no braces
      "{8FF457DD-2087-478A-85FF-3C5A2C64CE4}",     // one digit short
      "{8FF457DD-2087-478A-85FF-3C5A2C64CE421}",   // one digit more
      "{8FF457DD-2087-478A-85FF3-C5A2C64CE42}",    // hyphen misplaced
      "{8FF457DD 2087-478A-85FF-3C5A2C64CE42}",
      "{8FF457DG-2087-478A-85FF-3C5A2C64CE42}",    // not hexadecimal
      "{+FF457DD-2087-478A-85FF-3C5A2C64CE42}",
      "(8FF457DD-2087-478A-85FF-3C5A2C64CE42)",
  };
  for (const char* text : rejected) {
    EXPECT_FALSE(GUID::TryParse(text).has_value()) << text;
    EXPECT_THROW(GUID::Parse(text), platform::base::EConvertError) << text;
  }
}

TEST(Guid, ComparesOrdersAndHashesByValue) {
  const GUID a = GUID::Parse("{22866280-FB44-4DDE-A67B-DFC78A0AE446}");
  const GUID b = GUID::Parse("{22866280-FB44-4DDE-A67B-DFC78A0AE447}");
  const GUID c = GUID::Parse("{3A059ABC-FFB6-4390-ACBA-C859BF1FBDF0}");
  EXPECT_NE(a, b);
  // The two differ only in the last digit, 6 against 7, so the ordering has to reach the final
  // byte.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  std::unordered_set<GUID> set = {a, b, c, GUID::Parse(a.ToString())};
  // Four values go in but the last equals a, so equal GUIDs must also hash alike.
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.contains(GUID::Parse("{22866280-fb44-4dde-a67b-dfc78a0ae446}")));
}

}  // namespace
}  // namespace platform::com
