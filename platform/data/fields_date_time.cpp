// Date and time fields.
#include <cmath>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/field_classes.h"

namespace platform::data {

using base::Variant;

const component::TClassInfo& TDateTimeField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TDateTimeField, TField>(
      "TDateTimeField", [](component::ClassBuilder<TDateTimeField>& c) {
        c.String("DisplayFormat", &TDateTimeField::DisplayFormat,
                 &TDateTimeField::SetDisplayFormat);
      });
  return info;
}

// Derived constructors run after this one and replace the type with their own.
TDateTimeField::TDateTimeField() { SetDataType(ftDateTime); }

// Goes through GetAsDateTime, so the result is a date-time variant whatever kind the row stored.
Variant TDateTimeField::GetAsVariant() const { return Variant::FromDateTime(GetAsDateTime()); }
std::string TDateTimeField::GetAsString() const { return base::DateTimeToStr(GetAsDateTime()); }
base::TDateTime TDateTimeField::GetAsDateTime() const { return Data().AsDateTime(); }

void TDateTimeField::SetVariant(const Variant& value) {
  // Text takes the SetString path, so blank text clears the field and the derived class's Parse
  // applies.
  if (value.Kind() == base::VariantKind::kText) return SetString(value.AsString());
  SetDateTime(value.AsDateTime());
}

void TDateTimeField::SetString(const std::string& value) {
  // Blank text means null, not day 0.
  if (base::Trim(value).empty()) return Clear();
  SetDateTime(Parse(value));
}

void TDateTimeField::SetDateTime(base::TDateTime value) {
  // The single point where values are stored. Keep cuts the value to the part the field's class
  // holds, so text, variants and direct dates are all trimmed alike.
  SetData(Variant::FromDateTime(Keep(value)));
}

base::TDateTime TDateTimeField::Parse(const std::string& text) const {
  return base::StrToDateTime(text);
}

const component::TClassInfo& TDateField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TDateField, TDateTimeField>(
      "TDateField", [](component::ClassBuilder<TDateField>&) {});
  return info;
}

TDateField::TDateField() { SetDataType(ftDate); }

// Writes the date part alone, in the form of DateToStr.
std::string TDateField::GetAsString() const { return base::DateToStr(GetAsDateTime()); }

// Days count from 30 December 1899 towards both sides; the time is the fraction's size.
base::TDateTime TDateField::Keep(base::TDateTime value) const { return std::trunc(value); }

const component::TClassInfo& TTimeField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TTimeField, TDateTimeField>(
      "TTimeField", [](component::ClassBuilder<TTimeField>&) {});
  return info;
}

TTimeField::TTimeField() { SetDataType(ftTime); }

std::string TTimeField::GetAsString() const { return base::TimeToStr(GetAsDateTime()); }

base::TDateTime TTimeField::Keep(base::TDateTime value) const {
  // The fraction's size is the time on both sides of day 0: 2.75 gives 0.75 (18:00), and -1.25
  // gives 0.25 (06:00). Without fabs the second would be -0.25.
  return std::fabs(value - std::trunc(value));
}

// A text may hold a date and a time, or a time alone; the latter is read as a time on
// day 0, so that it follows the process's time format like every other date text.
base::TDateTime TTimeField::Parse(const std::string& text) const {
  try {
    // The full form is tried first; a date in the text is accepted here and later dropped by Keep.
    return base::StrToDateTime(text);
  } catch (const base::EConvertError&) {
    try {
      // Day 0 is written by DateToStr, so its format matches what StrToDateTime reads. "08:30"
      // becomes that date, a space and "08:30".
      return base::StrToDateTime(base::DateToStr(0.0) + " " + base::Trim(text));
    } catch (const base::EConvertError&) {
      // Quotes the caller's text, not the one with the date put in front.
      throw base::EConvertError("'" + text + "' is not a valid time");
    }
  }
}

}  // namespace platform::data
