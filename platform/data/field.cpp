/*
 * Links fields to a dataset or to a parent object field and gives access to their values. A field
 * holds no value itself: reads go through Data and Slot to the dataset's active record, with
 * nested fields indexing into the array value of their parent. Writes end in SetData, which asks
 * the dataset for permission, stores the value and reports the change. Conversions to and from
 * specific types raise an access error here, so a field class has to supply those it supports.
 * Structural changes such as name, size, kind or owner require a closed dataset.
 */
#include "platform/data/field.h"

#include <algorithm>
#include <limits>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/dataset.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_factory.h"

namespace platform::data {

using base::Variant;
using base::VariantKind;

// --- TFields

TField& TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *fields_[index];
}

TField* TFields::FindField(std::string_view name) const {
  // The comparison ignores case, which is why names differing only in case count as duplicates.
  for (TField* field : fields_) {
    if (base::SameText(field->FieldName(), name)) return field;
  }
  return nullptr;
}

TField& TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError("Field '" + std::string(name) + "' not found");
  return *field;
}

int TFields::IndexOf(const TField& field) const {
  const auto it = std::find(fields_.begin(), fields_.end(), &field);
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

// Drops only the pointer; the field itself lives on. A field that is not in the list is ignored.
void TFields::Remove(TField& field) { std::erase(fields_, &field); }

void TFields::Move(TField& field, int new_index) {
  // Removing first makes new_index a position in the final list: moving A in {A, B, C} to 2 leaves
  // {B, C} and then gives {B, C, A}. The limit is taken after the removal, so a too large index
  // means the end.
  Remove(field);
  new_index = std::clamp(new_index, 0, Count());
  fields_.insert(fields_.begin() + new_index, &field);
}

// --- TField

const component::TClassInfo& TField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TField, component::TComponent>(
      "TField", [](component::ClassBuilder<TField>& c) {
        c.Enumeration("Alignment", AlignmentEnum(), &TField::Alignment, &TField::SetAlignment);
        c.String("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
        c.Integer("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
        c.Enumeration("FieldKind", FieldKindEnum(), &TField::FieldKind, &TField::SetFieldKind);
        c.String("FieldName", &TField::FieldName, &TField::SetFieldName);
        c.String("Origin", &TField::Origin, &TField::SetOrigin);
        c.Set("ProviderFlags", ProviderFlagEnum(), &TField::ProviderFlags,
              &TField::SetProviderFlags);
        c.Boolean("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly);
        c.Boolean("Required", &TField::Required, &TField::SetRequired);
        c.Integer("Size", &TField::Size, &TField::SetSize);
        c.Boolean("Visible", &TField::Visible, &TField::SetVisible);
      });
  return info;
}

TField::TField() = default;

// Without this the owner's list would keep a pointer to a destroyed field.
TField::~TField() { Detach(); }

void TField::Detach() {
  // A nested field also has dataset_ set but is listed only by its parent, so the parent has to be
  // tested first.
  if (parent_field_ != nullptr) {
    parent_field_->child_fields_.Remove(*this);
    parent_field_ = nullptr;
  } else if (dataset_ != nullptr) {
    dataset_->fields_.Remove(*this);
  }
  dataset_ = nullptr;
}

void TField::CheckInactive(const TDataSet* dataset) const {
  if (dataset != nullptr && dataset->Active()) {
    DatabaseError("Cannot perform this operation on an open dataset");
  }
}

void TField::CheckUniqueName(const TFields& list, std::string_view name) const {
  // Unnamed fields may be many. Comparing with this lets a field keep its name or change only its
  // case.
  if (name.empty()) return;
  const TField* other = list.FindField(name);
  if (other != nullptr && other != this) {
    DatabaseError("Duplicate field name '" + std::string(name) + "'");
  }
}

void TField::SetFieldName(std::string name) {
  CheckInactive(dataset_);
  if (parent_field_ != nullptr) {
    CheckUniqueName(parent_field_->Fields(), name);
  } else if (dataset_ != nullptr) {
    CheckUniqueName(dataset_->Fields(), name);
  }
  field_name_ = std::move(name);
}

std::string TField::FullName() const {
  // Joins the names from the outermost field inwards, as in "Address.City".
  if (parent_field_ == nullptr) return field_name_;
  return parent_field_->FullName() + "." + field_name_;
}

void TField::SetSize(int size) {
  CheckInactive(dataset_);
  size_ = size;
}

void TField::SetFieldKind(TFieldKind kind) {
  CheckInactive(dataset_);
  field_kind_ = kind;
}

void TField::SetDataSet(TDataSet* dataset) {
  // A nested field of the same dataset does not stop here: it moves out of its parent to the top
  // level.
  if (dataset == dataset_ && parent_field_ == nullptr) return;
  CheckInactive(dataset_);
  CheckInactive(dataset);
  // All checks come before Detach, so a refused change leaves the field where it was.
  if (dataset != nullptr) CheckUniqueName(dataset->Fields(), field_name_);
  Detach();
  if (dataset != nullptr) {
    dataset->fields_.Add(*this);
    dataset_ = dataset;
  }
  // Nested fields have a dataset pointer of their own, which has to change along with this one.
  if (auto* object = dynamic_cast<TObjectField*>(this)) object->ChildrenFollow();
}

void TField::SetParentField(TObjectField* parent) {
  if (parent == parent_field_) return;
  if (parent == nullptr) {
    // Without a parent the field leaves the dataset too; it does not become a top-level field of
    // it.
    SetDataSet(nullptr);
    return;
  }
  // Walking up from the new parent finds this field if it is the parent or one of its ancestors.
  // Such a cycle would make FullName and Slot recurse without end.
  for (const TField* p = parent; p != nullptr; p = p->parent_field_) {
    if (p == this) DatabaseError("Field '" + DisplayName() + "' cannot contain itself");
  }
  CheckInactive(dataset_);
  CheckInactive(parent->DataSet());
  CheckUniqueName(parent->Fields(), field_name_);
  Detach();
  parent->child_fields_.Add(*this);
  parent_field_ = parent;
  dataset_ = parent->DataSet();
  if (auto* object = dynamic_cast<TObjectField*>(this)) object->ChildrenFollow();
}

int TField::Index() const {
  if (parent_field_ != nullptr) return parent_field_->Fields().IndexOf(*this);
  if (dataset_ != nullptr) return dataset_->Fields().IndexOf(*this);
  return -1;
}

// Only the order in the list changes. slot_ stays the same, so the field keeps reading the same
// value, and this needs no closed dataset.
void TField::SetIndex(int index) {
  if (parent_field_ != nullptr) {
    parent_field_->child_fields_.Move(*this, index);
  } else if (dataset_ != nullptr) {
    dataset_->fields_.Move(*this, index);
  }
}

const std::string& TField::DisplayLabel() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

void TField::SetColumnType(TFieldType type) {
  if (!HoldsColumnType(type)) {
    DatabaseError("Field '" + DisplayName() + "' of class " + ClassName() +
                  " cannot hold a column of type " + FieldTypeDisplayName(type));
  }
  data_type_ = type;
}

// Wider than SetColumnType: it also accepts a type whose default class is an ancestor or a
// descendant of this field's class.
bool TField::AcceptsColumnType(TFieldType type) const {
  if (type == data_type_ || HoldsColumnType(type)) return true;
  const component::TClassInfo* column_class = DefaultFieldClass(type);
  if (column_class == nullptr) return false;
  return ClassInfo().InheritsFrom(*column_class) || column_class->InheritsFrom(ClassInfo());
}

void TField::ReadFinished(component::TComponent& parent) {
  if (auto* object = dynamic_cast<TObjectField*>(&parent)) {
    SetParentField(object);
  } else if (auto* dataset = dynamic_cast<TDataSet*>(&parent)) {
    SetDataSet(dataset);
  }
}

// --- Value access

const Variant* TField::Slot() const {
  // Recursion climbs to the top-level field, whose value comes from the record, and indexes one
  // array per level on the way back. A nested field with slot 1 in a column with slot 3 reads
  // element 1 of the array in columns[3].
  if (parent_field_ != nullptr) {
    const Variant* parent = parent_field_->Slot();
    if (parent == nullptr || parent->Kind() != VariantKind::kArray || slot_ < 0) return nullptr;
    const base::VariantArray& elements = parent->AsArray();
    return slot_ < static_cast<int>(elements.size()) ? &elements[slot_] : nullptr;
  }
  return dataset_ == nullptr ? nullptr : dataset_->ReadSlot(*this);
}

Variant* TField::MutableSlot() {
  if (parent_field_ != nullptr) {
    Variant* parent = parent_field_->MutableSlot();
    if (parent == nullptr || slot_ < 0) return nullptr;
    // Writing a nested value turns a parent that is Null, or holds anything but an array, into an
    // array, at each level on the way down.
    if (parent->Kind() != VariantKind::kArray) *parent = base::VariantArray{};
    base::VariantArray& elements = parent->AsArray();
    const auto wanted =
        static_cast<std::size_t>(std::max(slot_ + 1, parent_field_->Fields().Count()));
    if (elements.size() < wanted) elements.resize(wanted, Variant::Null());
    return &elements[slot_];
  }
  return dataset_ == nullptr ? nullptr : dataset_->WriteSlot(*this);
}

const Variant& TField::Data() const {
  // A static value, because the caller gets a reference that must outlast this call.
  static const Variant null_value = Variant::Null();
  const Variant* slot = Slot();
  return slot == nullptr ? null_value : *slot;
}

void TField::SetData(Variant value) {
  if (dataset_ == nullptr) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  // The check has to precede MutableSlot, which may already alter the record by creating arrays.
  dataset_->CheckFieldWrite(*this);
  Variant* slot = MutableSlot();
  if (slot == nullptr) DatabaseError("Field '" + DisplayName() + "' is not bound to a column");
  *slot = std::move(value);
  // Comes after the store, since it recalculates the calculated fields from the new value.
  dataset_->FieldChanged(*this);
}

bool TField::IsNull() const { return Data().IsClear(); }

void TField::SetValue(const Variant& value) {
  // Clear values take their own path because SetVariant has no case for them and would raise an
  // access error.
  if (value.IsClear()) {
    Clear();
  } else {
    SetVariant(value);
  }
}

Variant TField::OldValue() const {
  return dataset_ == nullptr ? Variant::Null() : dataset_->OldFieldValue(*this);
}

std::string TField::AsString() const { return IsNull() ? std::string() : GetAsString(); }

int TField::AsInteger() const {
  if (IsNull()) return 0;
  const std::int64_t value = GetAsLargeInt();
  // A value such as 3000000000 raises an error here instead of being cut down to 32 bits.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    DatabaseError("Value " + std::to_string(value) + " of field '" + DisplayName() +
                  "' is too large for type Integer");
  }
  return static_cast<int>(value);
}

// Null reads as 0 here, and as 0.0 or false below, so only IsNull tells it from a stored zero.
std::int64_t TField::AsLargeInt() const { return IsNull() ? 0 : GetAsLargeInt(); }
double TField::AsFloat() const { return IsNull() ? 0.0 : GetAsFloat(); }
base::TDateTime TField::AsDateTime() const { return IsNull() ? 0.0 : GetAsDateTime(); }
bool TField::AsBoolean() const { return IsNull() ? false : GetAsBoolean(); }

void TField::SetAsString(const std::string& value) { SetString(value); }
void TField::SetAsLargeInt(std::int64_t value) { SetLargeInt(value); }
void TField::SetAsFloat(double value) { SetFloat(value); }
void TField::SetAsDateTime(base::TDateTime value) { SetDateTime(value); }
void TField::SetAsBoolean(bool value) { SetBoolean(value); }

void TField::Clear() { SetData(Variant::Null()); }

// These need no return statement, since AccessError ends in a throw.
std::string TField::GetAsString() const { AccessError("String"); }
std::int64_t TField::GetAsLargeInt() const { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
base::TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }

// Picks the setter by the kind of the value, not by the type of the field; whether the field can
// take that kind is up to the setter. Kinds without a case, such as arrays, are refused by name.
void TField::SetVariant(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kBoolean:
      return SetBoolean(value.AsBoolean());
    case VariantKind::kInteger:
      return SetLargeInt(value.AsInt64());
    case VariantKind::kFloat:
      return SetFloat(value.AsFloat());
    case VariantKind::kDateTime:
      return SetDateTime(value.AsDateTime());
    case VariantKind::kText:
      return SetString(value.AsString());
    default:
      AccessError(base::VariantKindName(value.Kind()));
  }
}

void TField::SetString(const std::string&) { AccessError("String"); }
void TField::SetLargeInt(std::int64_t) { AccessError("Integer"); }
void TField::SetFloat(double) { AccessError("Float"); }
void TField::SetDateTime(base::TDateTime) { AccessError("DateTime"); }
void TField::SetBoolean(bool) { AccessError("Boolean"); }

void TField::AccessError(const char* type_name) const {
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + type_name);
}

// The value and limits come as text, so one function serves integer and floating-point fields
// alike.
void TField::RangeError(const std::string& value, const std::string& min,
                        const std::string& max) const {
  DatabaseError(value + " is not a valid value for field '" + DisplayName() +
                "'. The allowed range is " + min + " to " + max);
}

}  // namespace platform::data
