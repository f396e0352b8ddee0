/*
 * Checks the conversions between values and text that the packet encodings build on: floats,
 * Base64, and dates and times by pattern. Each is tried in both directions, with fixed spellings
 * pinned besides. Parsers report bad text with an empty optional and not with an exception, so the
 * lists of bad input test for that.
 */
#include "platform/broker/packet/packet_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "packet_fixtures.h"

namespace platform::broker {
namespace {

TEST(PacketTextTest, FloatsKeepEveryBit) {
  const double values[] = {0.1,
                           0.1 + 0.2,
                           1.0 / 3.0,
                           -98765.4321,
                           1e20,
                           1.5e-7,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           123456789012345678.0,
                           -0.0};
  for (double v : values) {
    const std::string text = FormatPacketFloat(v);
    const std::optional<double> back = ParsePacketFloat(text);
    ASSERT_TRUE(back) << text;
    // -0.0 and 0.0 compare equal, so the next check alone would miss a lost sign.
    EXPECT_EQ(std::signbit(*back), std::signbit(v)) << text;
    EXPECT_EQ(*back, v) << text;
  }
  EXPECT_EQ(FormatPacketFloat(1e20), "1E20");
  EXPECT_EQ(FormatPacketFloat(1.5e-7), "1.5E-7");
  EXPECT_EQ(FormatPacketFloat(0.1 + 0.2), "0.30000000000000004");
  for (const char* bad : {"", "+1", "1,5", "inf", "nan", "1e400", " 1", "1 ", "0x10", "--1"}) {
    EXPECT_FALSE(ParsePacketFloat(bad)) << bad;
  }
  // A lower-case exponent is read, although the writer puts down "E".
  EXPECT_EQ(ParsePacketFloat("1e-5"), 1e-5);
}

TEST(PacketTextTest, Base64CarriesEveryByteAndRefusesWhatIsNotBase64) {
  const base::Bytes all = testing::AllByteValues();
  // The lengths cover each remainder by 3, and with it no padding, one "=" and two.
  for (std::size_t n : {0, 1, 2, 3, 4, 255, 256}) {
    const base::Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(DecodeBase64(EncodeBase64(part)), part) << n;
  }
  // The 24 bits split into 0, 0, 7 and 63, which are A, A, H and /.
  EXPECT_EQ(EncodeBase64({0, 1, 255}), "AAH/");
  EXPECT_EQ(DecodeBase64("AA\r\nH/ "), (base::Bytes{0, 1, 255}));  // wrapped
  // "AB==" has the right shape, but B leaves a bit set that belongs to no byte.
  for (const char* bad :
       {"A", "AA", "AAA", "AA=", "A===", "AA==AA==", "AB==", "AAB=", "AA*A", "=AAA"}) {
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
  }
}

TEST(PacketTextTest, DateTimePatterns) {
  const base::TDateTime moment = base::EncodeDate(2024, 2, 29) + base::EncodeTime(13, 4, 5, 67);
  EXPECT_EQ(FormatPacketDateTime(kXmlDateTimePattern, moment), "20240229T13:04:05067");
  EXPECT_EQ(FormatPacketDateTime(kXmlDatePattern, moment), "20240229");
  EXPECT_EQ(FormatPacketDateTime(kXmlTimePattern, moment), "13:04:05067");
  EXPECT_EQ(FormatPacketDateTime(kIsoDateTimePattern, moment), "2024-02-29T13:04:05.067");
  EXPECT_EQ(ParsePacketDateTime(kXmlDateTimePattern, "20240229T13:04:05067"), moment);
  EXPECT_EQ(ParsePacketDateTime(kIsoTimePattern, "13:04:05.067"), base::EncodeTime(13, 4, 5, 67));
  // Before 1899-12-30 the time still counts forward from midnight.
  EXPECT_EQ(ParsePacketDateTime(kXmlDateTimePattern, "18991229T06:00:00000"), -1.25);
  for (const char* bad : {"20230229T00:00:00000", "20241301T00:00:00000", "20240229T24:00:00000",
                          "20240229T13:60:00000", "20240229 13:04:05067", "20240229T13:04:05",
                          "20240229T13:04:050670", "2024022T13:04:05067", "00000101T00:00:00000",
                          "2024-2-29T13:04:05067"}) {
    EXPECT_FALSE(ParsePacketDateTime(kXmlDateTimePattern, bad)) << bad;
  }
}

}  // namespace
}  // namespace platform::broker
