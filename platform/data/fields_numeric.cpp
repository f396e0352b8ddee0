// Number fields: integers, floating point and fixed point.
#include <cmath>
#include <limits>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/field_classes.h"

namespace platform::data {
namespace {

using base::Variant;

// The largest magnitude of a currency value: 2^63 - 1 ten-thousandths.
constexpr double kMaxCurrency = 922337203685477.5807;

// Shared by the SetString methods below, where blank text clears the field to null instead of
// failing as a number.
bool IsBlank(const std::string& text) { return base::Trim(text).empty(); }

}  // namespace

// The two formats are published here once, and the integer, floating point and BCD classes inherit
// them.
const component::TClassInfo& TNumericField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TNumericField, TField>(
      "TNumericField", [](component::ClassBuilder<TNumericField>& c) {
        c.String("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
        c.String("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
      });
  return info;
}

// Numbers line up on the right, so the derived classes need not set it.
TNumericField::TNumericField() { SetAlignment(taRightJustify); }

// --- Integers

const component::TClassInfo& TIntegerField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TIntegerField, TNumericField>(
      "TIntegerField", [](component::ClassBuilder<TIntegerField>&) {});
  return info;
}

// Uses the signed 32-bit range.
TIntegerField::TIntegerField()
    : TIntegerField(ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

// The other integer classes differ from TIntegerField by the type and bounds they pass here.
// Bounds are 64-bit so that one check serves each width.
TIntegerField::TIntegerField(TFieldType type, std::int64_t min, std::int64_t max)
    : min_(min), max_(max) {
  SetDataType(type);
}

std::string TIntegerField::GetAsString() const { return std::to_string(GetAsLargeInt()); }
std::int64_t TIntegerField::GetAsLargeInt() const { return Data().AsInt64(); }
// A double holds integers exactly up to 2^53; beyond that the result is the nearest one, so
// 9007199254740993 reads as 9007199254740992.
double TIntegerField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

void TIntegerField::SetString(const std::string& value) {
  if (IsBlank(value)) return Clear();
  std::int64_t number = 0;
  // The try covers the parsing alone, so a range error from SetLargeInt keeps its own message. The
  // rethrown error adds the field's name.
  try {
    number = base::StrToInt64(value);
  } catch (const base::EConvertError&) {
    throw base::EConvertError("'" + value + "' is not a valid integer value for field '" +
                              DisplayName() + "'");
  }
  SetLargeInt(number);
}

void TIntegerField::SetLargeInt(std::int64_t value) {
  // Both bounds are allowed: a TSmallintField takes 32767 and refuses 32768. SetString and
  // SetFloat end here too, so this check guards what they store.
  if (value < min_ || value > max_) {
    RangeError(std::to_string(value), std::to_string(min_), std::to_string(max_));
  }
  SetData(Variant(value));
}

// Rounds half to even, as the conversion of a float to an integer does everywhere else.
// The upper bound is compared as max + 1 exclusive: the largest 64-bit integer has no exact
// double, and its nearest one (2^63) does not fit.
void TIntegerField::SetFloat(double value) {
  // The half-to-even result relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(value);
  // Tests the rounded value. For a TSmallintField 32767.4 passes as 32767, while 32767.5 rounds to
  // 32768 and fails. The condition is written as a negated "in range" so that NaN, for which both
  // comparisons are false, is refused as well.
  if (!(rounded >= static_cast<double>(min_) && rounded < static_cast<double>(max_) + 1.0)) {
    // Reports the value as given, before rounding.
    RangeError(base::FloatToStr(value), std::to_string(min_), std::to_string(max_));
  }
  // The cast is defined because the test above has passed; converting a double outside the 64-bit
  // range is undefined behaviour.
  SetLargeInt(static_cast<std::int64_t>(rounded));
}

const component::TClassInfo& TSmallintField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TSmallintField, TIntegerField>(
      "TSmallintField", [](component::ClassBuilder<TSmallintField>&) {});
  return info;
}

// The signed 16-bit range.
TSmallintField::TSmallintField() : TIntegerField(ftSmallint, -32768, 32767) {}

const component::TClassInfo& TWordField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TWordField, TIntegerField>(
      "TWordField", [](component::ClassBuilder<TWordField>&) {});
  return info;
}

// The unsigned 16-bit range, so negative values are refused.
TWordField::TWordField() : TIntegerField(ftWord, 0, 65535) {}

const component::TClassInfo& TAutoIncField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TAutoIncField, TIntegerField>(
      "TAutoIncField", [](component::ClassBuilder<TAutoIncField>&) {});
  return info;
}

// Has the same range as TIntegerField; the column type tells them apart.
TAutoIncField::TAutoIncField()
    : TIntegerField(ftAutoInc, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

const component::TClassInfo& TLargeintField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TLargeintField, TIntegerField>(
      "TLargeintField", [](component::ClassBuilder<TLargeintField>&) {});
  return info;
}

// The bounds are those of the 64-bit type itself, so the check in SetLargeInt cannot fail here;
// SetFloat and SetString can still meet values that do not fit.
TLargeintField::TLargeintField()
    : TIntegerField(ftLargeint, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max()) {}

// --- Floating point

const component::TClassInfo& TFloatField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TFloatField, TNumericField>(
      "TFloatField", [](component::ClassBuilder<TFloatField>& c) {
        c.Boolean("Currency", &TFloatField::Currency, &TFloatField::SetCurrency);
        c.Integer("Precision", &TFloatField::Precision, &TFloatField::SetPrecision);
      });
  return info;
}

TFloatField::TFloatField() { SetDataType(ftFloat); }

std::string TFloatField::GetAsString() const { return base::FloatToStr(GetAsFloat()); }
// Leaves the conversion to Variant, so rounding and overflow follow its rules and not a plain
// cast, which would drop the fraction.
std::int64_t TFloatField::GetAsLargeInt() const { return Variant(GetAsFloat()).AsInt64(); }
double TFloatField::GetAsFloat() const { return Data().AsFloat(); }

void TFloatField::SetString(const std::string& value) {
  if (IsBlank(value)) return Clear();
  double number = 0;
  // As in TIntegerField, a failed parse is reported again with the field's name, and a blank text
  // has already returned.
  try {
    number = base::StrToFloat(value);
  } catch (const base::EConvertError&) {
    throw base::EConvertError("'" + value + "' is not a valid floating point value for field '" +
                              DisplayName() + "'");
  }
  SetFloat(number);
}

// Integers beyond 2^53 may lose their last digits in the conversion to double.
void TFloatField::SetLargeInt(std::int64_t value) { SetFloat(static_cast<double>(value)); }
// No range applies here, unlike in the integer and BCD fields.
void TFloatField::SetFloat(double value) { SetData(Variant(value)); }

const component::TClassInfo& TCurrencyField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TCurrencyField, TFloatField>(
      "TCurrencyField", [](component::ClassBuilder<TCurrencyField>&) {});
  return info;
}

// The TFloatField constructor has already set ftFloat, so the type is replaced here.
TCurrencyField::TCurrencyField() {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// --- Fixed point

const component::TClassInfo& TBCDField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TBCDField, TNumericField>(
      "TBCDField", [](component::ClassBuilder<TBCDField>& c) {
        c.Boolean("Currency", &TBCDField::Currency, &TBCDField::SetCurrency);
        c.Integer("Precision", &TBCDField::Precision, &TBCDField::SetPrecision);
      });
  return info;
}

TBCDField::TBCDField() {
  SetDataType(ftBCD);
  // Four matches the number of decimals SetFloat keeps.
  SetDefaultSize(4);
}

std::string TBCDField::GetAsString() const { return base::FloatToStr(GetAsFloat()); }
std::int64_t TBCDField::GetAsLargeInt() const { return Variant(GetAsFloat()).AsInt64(); }
// Reading goes through double, and the text and integer getters build on it.
double TBCDField::GetAsFloat() const { return Data().AsFloat(); }

void TBCDField::SetString(const std::string& value) {
  if (IsBlank(value)) return Clear();
  double number = 0;
  try {
    number = base::StrToFloat(value);
  } catch (const base::EConvertError&) {
    throw base::EConvertError("'" + value + "' is not a valid BCD value for field '" +
                              DisplayName() + "'");
  }
  // Text is rounded and range-checked by SetFloat like the other inputs, so "2.34567" is stored as
  // 2.3457.
  SetFloat(number);
}

// The currency limit is far below the 64-bit one: 922337203685477 is accepted, and 922337203685478
// is a range error.
void TBCDField::SetLargeInt(std::int64_t value) { SetFloat(static_cast<double>(value)); }

// The value is kept to four decimals (half to even), as a currency value is.
void TBCDField::SetFloat(double value) {
  // The negated comparison also refuses NaN, which compares false with every limit; infinities
  // fail it as well.
  if (!(std::fabs(value) <= kMaxCurrency)) {
    RangeError(base::FloatToStr(value), "-922337203685477.5807", "922337203685477.5807");
  }
  // Scales to ten-thousandths, rounds to a whole number and scales back: 0.03125 becomes 312.5,
  // then 312, and is stored as 0.0312. The result is still a double, so it is the nearest one to
  // those four decimals.
  SetData(Variant(std::nearbyint(value * 10000.0) / 10000.0));
}

}  // namespace platform::data
