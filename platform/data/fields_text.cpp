// Text fields: TStringField and the classes that store text like it.
#include "platform/base/date_time.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/field_classes.h"

namespace platform::data {

using base::Variant;

const component::TClassInfo& TStringField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TStringField, TField>(
      "TStringField", [](component::ClassBuilder<TStringField>& c) {
        c.Boolean("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar);
      });
  return info;
}

TStringField::TStringField() {
  SetDataType(ftString);
  SetDefaultSize(20);
}

// Switches between the two plain text types only. In a field of another type, such as
// TWideStringField with ftWideString, the call changes nothing.
void TStringField::SetFixedChar(bool value) {
  if (DataType() == ftString || DataType() == ftFixedChar) {
    SetDataType(value ? ftFixedChar : ftString);
  }
}

// Accepts both types whatever FixedChar currently says.
bool TStringField::HoldsColumnType(TFieldType type) const {
  return type == ftString || type == ftFixedChar;
}

std::string TStringField::GetAsString() const { return Data().AsString(); }

std::int64_t TStringField::GetAsLargeInt() const { return base::StrToInt64(GetAsString()); }

double TStringField::GetAsFloat() const { return base::StrToFloat(GetAsString()); }

base::TDateTime TStringField::GetAsDateTime() const { return base::StrToDateTime(GetAsString()); }

// Only the first character counts, as for flag columns holding "T" or "Y".
bool TStringField::GetAsBoolean() const {
  // "Yes" and "true" give true; an empty text, "1" and "on" give false.
  const std::string text = GetAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetVariant(const Variant& value) { SetString(value.AsString()); }

// Text longer than Size() is cut, not rejected: with a size of 3, "abcd" is stored as "abc". A
// size of 0 sets no limit.
void TStringField::SetString(const std::string& value) {
  if (Size() > 0 && static_cast<int>(value.size()) > Size()) {
    SetData(value.substr(0, Size()));
  } else {
    SetData(value);
  }
}

// The typed setters turn their value into text and go through SetString, so the limit of Size()
// holds for them too.
void TStringField::SetLargeInt(std::int64_t value) { SetString(std::to_string(value)); }
void TStringField::SetFloat(double value) { SetString(base::FloatToStr(value)); }
void TStringField::SetDateTime(base::TDateTime value) { SetString(base::DateTimeToStr(value)); }
// GetAsBoolean reads these back by their first character.
void TStringField::SetBoolean(bool value) { SetString(value ? "T" : "F"); }

const component::TClassInfo& TWideStringField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TWideStringField, TStringField>(
      "TWideStringField", [](component::ClassBuilder<TWideStringField>&) {});
  return info;
}

// The TStringField constructor has already run, so only the type is replaced and the default size
// of 20 stays.
TWideStringField::TWideStringField() { SetDataType(ftWideString); }

const component::TClassInfo& TGuidField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TGuidField, TStringField>(
      "TGuidField", [](component::ClassBuilder<TGuidField>&) {});
  return info;
}

// Runs after the TStringField constructor and replaces both settings made there, ftString and the
// default size of 20.
TGuidField::TGuidField() {
  SetDataType(ftGuid);
  SetDefaultSize(38);
}

}  // namespace platform::data
