/*
 * Keeps a dataset's column definitions as a named list and publishes their properties to the
 * component framework. Each definition owns a child list of the same kind, so object columns can
 * nest. Add, Find and SetName share IndexOf, which makes one case-insensitive comparison decide
 * both lookups and duplicates. Update passes the work to the dataset.
 */
#include "platform/data/field_defs.h"

#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/dataset.h"
#include "platform/data/db_errors.h"

namespace platform::data {

const component::TClassInfo& TFieldDef::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TFieldDef, component::TCollectionItem>(
          "TFieldDef", [](component::ClassBuilder<TFieldDef>& c) {
            c.Set("Attributes", FieldAttributeEnum(), &TFieldDef::Attributes,
                  &TFieldDef::SetAttributes);
            // ChildDefs has a const and a non-const overload; the lambda picks the non-const one
            // and returns it as the base collection.
            c.Collection("ChildDefs",
                         [](TFieldDef& def) -> component::TCollection& { return def.ChildDefs(); });
            c.Enumeration("DataType", FieldTypeEnum(), &TFieldDef::DataType,
                          &TFieldDef::SetDataType);
            // Writing Name goes through SetName, so its duplicate check applies here too.
            c.String("Name", &TFieldDef::Name, &TFieldDef::SetName);
            c.Integer("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision);
            c.Integer("Size", &TFieldDef::Size, &TFieldDef::SetSize);
          });
  return info;
}

// Defined here, where TFieldDefs is complete; the class in the header sees it only as a forward
// declaration.
TFieldDef::TFieldDef() : child_defs_(std::make_unique<TFieldDefs>()) {}
TFieldDef::~TFieldDef() = default;

void TFieldDef::SetName(std::string name) {
  // A definition outside a TFieldDefs list has no siblings to clash with, and the cast then gives
  // null.
  if (auto* defs = dynamic_cast<TFieldDefs*>(Collection())) {
    const int other = defs->IndexOf(name);
    // Finding itself is no clash, so "Id" may become "ID". Several definitions may be left without
    // a name.
    if (!name.empty() && other >= 0 && other != Index()) {
      DatabaseError("Duplicate field name '" + name + "'");
    }
  }
  name_ = std::move(name);
}

void TFieldDef::SetRequired(bool value) {
  if (value) {
    attributes_.Include(faRequired);
  } else {
    attributes_.Exclude(faRequired);
  }
}

bool TFieldDef::HasChildDefs() const { return child_defs_->Count() > 0; }

void TFieldDef::Assign(const component::TPersistent& source) {
  const auto* def = dynamic_cast<const TFieldDef*>(&source);
  if (def == nullptr) {
    throw base::EConvertError("Cannot assign a " + source.ClassName() + " to a TFieldDef");
  }
  name_ = def->name_;
  data_type_ = def->data_type_;
  size_ = def->size_;
  precision_ = def->precision_;
  attributes_ = def->attributes_;
  // Copies into this definition's own child list; the two definitions share no children.
  child_defs_->Assign(*def->child_defs_);
}

const component::TClassInfo& TFieldDefs::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TFieldDefs, component::TCollection>(
          "TFieldDefs", [](component::ClassBuilder<TFieldDefs>&) {});
  return info;
}

TFieldDefs::TFieldDefs(TDataSet* dataset)
    : TCollection(TCollection::ItemsOf<TFieldDef>()), dataset_(dataset) {}

TFieldDef& TFieldDefs::Items(int index) const {
  // The cast holds because the constructor fixes TFieldDef as the item class.
  return static_cast<TFieldDef&>(TCollection::Items(index));
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  // Checked before the item is appended, so a refused name leaves the list as it was.
  if (IndexOf(name) >= 0) DatabaseError("Duplicate field name '" + name + "'");
  auto& def = static_cast<TFieldDef&>(TCollection::Add());
  def.SetName(std::move(name));
  def.SetDataType(type);
  def.SetSize(size);
  def.SetRequired(required);
  return def;
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    if (base::SameText(Items(i).Name(), name)) return i;
  }
  return -1;
}

TFieldDef& TFieldDefs::Find(std::string_view name) const {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError("Field '" + std::string(name) + "' not found");
  return Items(index);
}

void TFieldDefs::Update() {
  // Child lists have no dataset, so for them this does nothing.
  if (dataset_ != nullptr && !dataset_->Active()) dataset_->InternalInitFieldDefs();
}

}  // namespace platform::data
