// Object fields: fields made of child fields.
#include "platform/component/class_builder.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"

namespace platform::data {

using base::Variant;
using base::VariantKind;

// Built on the first call and shared by later ones; the empty builder function adds no properties
// to those of TField.
const component::TClassInfo& TObjectField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TObjectField, TField>(
      "TObjectField", [](component::ClassBuilder<TObjectField>&) {});
  return info;
}

TObjectField::TObjectField(TFieldType type) { SetDataType(type); }

// Child fields are not deleted here but cut loose, so that none keeps a pointer to this object.
// ChildrenFollow then carries the cleared dataset down to the grandchildren.
TObjectField::~TObjectField() {
  for (TField* child : child_fields_) {
    child->parent_field_ = nullptr;
    child->dataset_ = nullptr;
    if (auto* object = dynamic_cast<TObjectField*>(child)) object->ChildrenFollow();
  }
}

// Hands this field's dataset to the whole subtree. A child's dataset_ is set before the recursion,
// because the nested call passes the child's own DataSet() on.
void TObjectField::ChildrenFollow() {
  for (TField* child : child_fields_) {
    child->dataset_ = DataSet();
    if (auto* object = dynamic_cast<TObjectField*>(child)) object->ChildrenFollow();
  }
}

Variant TObjectField::GetAsVariant() const {
  // A null value is not an array, so it is returned as it stands rather than as an array of null
  // children. Without child fields the stored data is the whole value.
  if (Data().Kind() != VariantKind::kArray || FieldCount() == 0) return Data();
  base::VariantArray values;
  values.reserve(FieldCount());
  for (const TField* child : child_fields_) values.push_back(child->Value());
  return values;
}

std::string TObjectField::GetAsString() const {
  std::string text = "(";
  for (const TField* child : child_fields_) {
    if (text.size() > 1) text += ", ";
    text += child->AsString();
  }
  return text + ")";
}

void TObjectField::SetVariant(const Variant& value) {
  if (value.Kind() != VariantKind::kArray) AccessError(base::VariantKindName(value.Kind()));
  const base::VariantArray& values = value.AsArray();
  // With no child fields to share the elements out to, the array is kept whole in this field's own
  // data.
  if (FieldCount() == 0) return SetData(value);
  // Checked before the loop writes to a child, so a wrong count changes nothing: two values for
  // three children give "takes 3 values, not 2".
  if (static_cast<int>(values.size()) != FieldCount()) {
    DatabaseError("Field '" + DisplayName() + "' takes " + std::to_string(FieldCount()) +
                  " values, not " + std::to_string(values.size()));
  }
  for (int i = 0; i < FieldCount(); ++i) child_fields_[i].SetValue(values[i]);
}

const component::TClassInfo& TADTField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TADTField, TObjectField>(
      "TADTField", [](component::ClassBuilder<TADTField>&) {});
  return info;
}

TADTField::TADTField() : TObjectField(ftADT) {}

const component::TClassInfo& TArrayField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TArrayField, TObjectField>(
      "TArrayField", [](component::ClassBuilder<TArrayField>&) {});
  return info;
}

TArrayField::TArrayField() : TObjectField(ftArray) {}

const component::TClassInfo& TDataSetField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TDataSetField, TObjectField>(
      "TDataSetField", [](component::ClassBuilder<TDataSetField>&) {});
  return info;
}

TDataSetField::TDataSetField() : TObjectField(ftDataSet) {}

const component::TClassInfo& TReferenceField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TReferenceField, TDataSetField>(
      "TReferenceField", [](component::ClassBuilder<TReferenceField>&) {});
  return info;
}

// Uses the TDataSetField constructor that takes a type, so the field gets ftReference instead of
// ftDataSet.
TReferenceField::TReferenceField() : TDataSetField(ftReference) {}

}  // namespace platform::data
