/*
 * Checks a value holder that remembers its kind: how kinds compare, how values convert to text and
 * numbers, and which conversions must throw. The last test covers the number parsing and
 * formatting functions directly.
 */
#include "platform/base/variant.h"

#include <gtest/gtest.h>

#include "platform/base/errors.h"

namespace platform::base {
namespace {

TEST(Variant, KindsAndEquality) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_TRUE(Variant::Null().IsNull());
  EXPECT_EQ(Variant(3).Kind(), VariantKind::kInteger);
  EXPECT_EQ(Variant(3.0).Kind(), VariantKind::kFloat);
  // A date and a float can hold the same number, so a date needs its own factory to get its kind.
  EXPECT_EQ(Variant::FromDateTime(3.0).Kind(), VariantKind::kDateTime);
  EXPECT_EQ(Variant("x").Kind(), VariantKind::kText);
  EXPECT_NE(Variant(3), Variant(3.0));  // kinds differ
  EXPECT_NE(Variant(), Variant::Null());
  EXPECT_EQ(Variant(VariantArray{Variant(1), Variant("a")}),
            Variant(VariantArray{Variant(1), Variant("a")}));
}

TEST(Variant, ConversionsToText) {
  const FormatSettings fs;
  // 0.1 + 0.2 is stored as 0.30000000000000004, and cutting to 15 digits gives "0.3". Negative
  // zero loses its sign, exponents carry no plus sign, and a date at midnight shows no time.
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(true), "True"},
      {Variant(-42), "-42"},
      {Variant(2.5), "2.5"},
      {Variant(0.1 + 0.2), "0.3"},  // 15 significant digits
      {Variant(1e20), "1E20"},
      {Variant(1.5e-7), "1.5E-7"},
      {Variant(0.0001), "0.0001"},
      {Variant(-0.0), "0"},
      {Variant::FromDateTime(EncodeDate(2026, 12, 18)), "18/12/2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.AsString(), c.text);
}

TEST(Variant, ConversionsToNumbersRoundHalfToEven) {
  // The pair 2.5 and 3.5 tells half-to-even from half-up, which would give 3 and 4.
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant("-7").AsInteger(), -7);
  EXPECT_EQ(Variant(" 1.5 ").AsInteger(), 2);
  EXPECT_EQ(Variant("$FF").AsInteger(), 255);
  // An empty variant counts as 0, while Null in the same conversion throws.
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Variant("12.25").AsFloat(), 12.25);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_EQ(Variant("18/12/2026").AsDateTime(), EncodeDate(2026, 12, 18));
}

TEST(Variant, ImpossibleConversionsThrow) {
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantError);
  EXPECT_THROW(Variant::Null().AsFloat(), EVariantError);
  EXPECT_THROW(Variant::Null().AsBoolean(), EVariantError);
  EXPECT_THROW(Variant(Bytes{1, 2}).AsString(), EVariantError);
  // 2^40 does not fit 32 bits; 1e300 below does not fit 64.
  EXPECT_THROW(Variant(std::int64_t{1} << 40).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
  // Text that is no number raises EConvertError, unlike the wrong kinds and ranges above; text
  // that is no truth value raises EVariantError.
  EXPECT_THROW(Variant("12,5").AsFloat(), EConvertError);
  EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
  EXPECT_THROW(Variant("maybe").AsBoolean(), EVariantError);
  // EXPECT_THROW does not look at the message, so it is caught here. The first check of this test
  // already demands the throw, without which this block would pass unnoticed. The text names Int64
  // although AsInteger is called.
  try {
    Variant::Null().AsInteger();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Int64)");
  }
}

TEST(Variant, NumbersFollowTheDecimalSeparator) {
  FormatSettings comma;
  comma.decimal_separator = ',';
  EXPECT_EQ(FloatToStr(12.5, comma), "12,5");
  EXPECT_EQ(StrToFloat("12,5", comma), 12.5);
  // With a comma set, the point is refused rather than accepted as a second separator.
  EXPECT_THROW(StrToFloat("12.5", comma), EConvertError);
  EXPECT_THROW(StrToInt64("99999999999999999999"), EConvertError);
  // The smallest value has no positive counterpart in 64 bits, so a parser that negates at the end
  // would overflow.
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

}  // namespace
}  // namespace platform::base
