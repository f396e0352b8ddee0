/*
 * Implements the list of index declarations of a client dataset and registers its classes for
 * access by property name. TIndexDefs creates and finds its TIndexDef items, and each item's
 * Definition hands the index order the field lists and ordering options it needs.
 */
#include "platform/broker/client/index_defs.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"

namespace platform::broker {

const component::TEnumInfo& IndexOptionEnum() {
  static const component::TEnumInfo info(
      "TIndexOption", {{"ixPrimary", ixPrimary},
                       {"ixUnique", ixUnique},
                       {"ixDescending", ixDescending},
                       {"ixCaseInsensitive", ixCaseInsensitive},
                       {"ixExpression", ixExpression},
                       {"ixNonMaintained", ixNonMaintained}});
  return info;
}

const component::TClassInfo& TIndexDef::StaticClassInfo() {
  // Built once, on the first call. Each property pairs a name with its getter and setter, so a
  // stored description depends on these names.
  static const component::TClassInfo info =
      component::DefineClass<TIndexDef, component::TCollectionItem>(
          "TIndexDef", [](component::ClassBuilder<TIndexDef>& c) {
            c.String("CaseInsFields", &TIndexDef::CaseInsFields, &TIndexDef::SetCaseInsFields);
            c.String("DescFields", &TIndexDef::DescFields, &TIndexDef::SetDescFields);
            c.String("Fields", &TIndexDef::Fields, &TIndexDef::SetFields);
            c.String("Name", &TIndexDef::Name, &TIndexDef::SetName);
            c.Set("Options", IndexOptionEnum(), &TIndexDef::Options, &TIndexDef::SetOptions);
          });
  return info;
}

IndexDefinition TIndexDef::Definition() const {
  IndexDefinition definition;
  definition.fields = fields_;
  definition.desc_fields = desc_fields_;
  definition.case_ins_fields = case_ins_fields_;
  // Just two options are passed on; the field lists go over as unparsed text.
  definition.descending = options_.Contains(ixDescending);
  definition.case_insensitive = options_.Contains(ixCaseInsensitive);
  return definition;
}

void TIndexDef::Assign(const component::TPersistent& source) {
  const auto* other = dynamic_cast<const TIndexDef*>(&source);
  // Thrown before anything is copied, so a failed Assign leaves this item as it was.
  if (other == nullptr) throw base::EConvertError("Cannot assign to a TIndexDef");
  name_ = other->name_;
  fields_ = other->fields_;
  desc_fields_ = other->desc_fields_;
  case_ins_fields_ = other->case_ins_fields_;
  options_ = other->options_;
}

const component::TClassInfo& TIndexDefs::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TIndexDefs, component::TCollection>(
          "TIndexDefs", [](component::ClassBuilder<TIndexDefs>&) {});
  return info;
}

// Fixes the item class as TIndexDef, which the static casts in Items and Add rely on.
TIndexDefs::TIndexDefs() : TCollection(ItemsOf<TIndexDef>()) {}

TIndexDef& TIndexDefs::Items(int index) const {
  return static_cast<TIndexDef&>(TCollection::Items(index));
}

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  // The item joins the list first and is filled in afterwards. The list owns it, and the name is
  // not compared with those already present.
  auto& def = static_cast<TIndexDef&>(TCollection::Add());
  def.SetName(std::move(name));
  def.SetFields(std::move(fields));
  def.SetOptions(options);
  return def;
}

TIndexDef* TIndexDefs::Find(std::string_view name) const {
  // Takes the first match in list order, so a later item of the same name is not found. The
  // pointer refers to the list's own item.
  for (int i = 0; i < Count(); ++i) {
    if (base::SameText(Items(i).Name(), name)) return &Items(i);
  }
  return nullptr;
}

}  // namespace platform::broker
