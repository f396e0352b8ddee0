// Boolean, variant and interface fields.
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/field_classes.h"

namespace platform::data {

using base::Variant;

// --- Booleans

const component::TClassInfo& TBooleanField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TBooleanField, TField>(
      "TBooleanField", [](component::ClassBuilder<TBooleanField>& c) {
        c.String("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
      });
  return info;
}

TBooleanField::TBooleanField() { SetDataType(ftBoolean); }

// Splits the text at its first ';': "Yes;No" has it at position 3, which gives "Yes" for true and
// "No" for false. An empty text selects "True" and "False", while display_values_ itself stays
// empty.
void TBooleanField::SetDisplayValues(std::string value) {
  if (value.empty()) {
    true_text_ = "True";
    false_text_ = "False";
  } else {
    const std::size_t separator = value.find(';');
    true_text_ = value.substr(0, separator);
    // Without a ';' the false text is empty. The test is needed because npos + 1 wraps to 0, which
    // would make the whole text the false text as well.
    false_text_ = separator == std::string::npos ? std::string() : value.substr(separator + 1);
  }
  // Moved last, since the lines above still read value.
  display_values_ = std::move(value);
}

std::string TBooleanField::GetAsString() const { return GetAsBoolean() ? true_text_ : false_text_; }

bool TBooleanField::GetAsBoolean() const { return Data().AsBoolean(); }

// A text is true or false when it starts one of the two texts, ignoring case ("T", "fal").
void TBooleanField::SetString(const std::string& value) {
  // Has to come before the prefix tests: an empty text begins every text and would be taken for
  // false.
  if (value.empty()) return Clear();
  const auto starts = [&value](const std::string& text) {
    return value.size() <= text.size() && base::SameText(text.substr(0, value.size()), value);
  };
  // False is tried first, so an input that begins both texts stores false: with "On;Off", "O"
  // gives false and "On" gives true. An empty false text cannot match, because value has at least
  // one character here.
  if (starts(false_text_)) return SetBoolean(false);
  if (starts(true_text_)) return SetBoolean(true);
  throw base::EConvertError("'" + value + "' is not a valid boolean value for field '" +
                            DisplayName() + "'");
}

void TBooleanField::SetBoolean(bool value) { SetData(Variant(value)); }

// --- Variants

const component::TClassInfo& TVariantField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TVariantField, TField>(
      "TVariantField", [](component::ClassBuilder<TVariantField>&) {});
  return info;
}

TVariantField::TVariantField() { SetDataType(ftVariant); }

// --- Interfaces

const component::TClassInfo& TInterfaceField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TInterfaceField, TField>(
      "TInterfaceField", [](component::ClassBuilder<TInterfaceField>&) {});
  return info;
}

// Delegates so that the type is set in one place; TIDispatchField calls the same constructor with
// its own type.
TInterfaceField::TInterfaceField() : TInterfaceField(ftInterface) {}
TInterfaceField::TInterfaceField(TFieldType type) { SetDataType(type); }

const component::TClassInfo& TIDispatchField::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TIDispatchField, TInterfaceField>(
          "TIDispatchField", [](component::ClassBuilder<TIDispatchField>&) {});
  return info;
}

TIDispatchField::TIDispatchField() : TInterfaceField(ftIDispatch) {}

}  // namespace platform::data
