// TDataSet: opening, closing, fields and their binding to the column definitions.
#include "platform/data/dataset.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_factory.h"

namespace platform::data {

const component::TClassInfo& TDataSet::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TDataSet, component::TComponent>(
      "TDataSet", [](component::ClassBuilder<TDataSet>& c) {
        c.Boolean("Active", &TDataSet::Active, &TDataSet::SetActive);
        c.String("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
        c.Boolean("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered);
        c.Set("FilterOptions", FilterOptionEnum(), &TDataSet::FilterOptions,
              &TDataSet::SetFilterOptions);
        c.Event("AfterCancel", &TDataSet::AfterCancel, &TDataSet::SetAfterCancel);
        c.Event("AfterClose", &TDataSet::AfterClose, &TDataSet::SetAfterClose);
        c.Event("AfterDelete", &TDataSet::AfterDelete, &TDataSet::SetAfterDelete);
        c.Event("AfterEdit", &TDataSet::AfterEdit, &TDataSet::SetAfterEdit);
        c.Event("AfterInsert", &TDataSet::AfterInsert, &TDataSet::SetAfterInsert);
        c.Event("AfterOpen", &TDataSet::AfterOpen, &TDataSet::SetAfterOpen);
        c.Event("AfterPost", &TDataSet::AfterPost, &TDataSet::SetAfterPost);
        c.Event("AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::SetAfterRefresh);
        c.Event("AfterScroll", &TDataSet::AfterScroll, &TDataSet::SetAfterScroll);
        c.Event("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::SetBeforeCancel);
        c.Event("BeforeClose", &TDataSet::BeforeClose, &TDataSet::SetBeforeClose);
        c.Event("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::SetBeforeDelete);
        c.Event("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::SetBeforeEdit);
        c.Event("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::SetBeforeInsert);
        c.Event("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::SetBeforeOpen);
        c.Event("BeforePost", &TDataSet::BeforePost, &TDataSet::SetBeforePost);
        c.Event("BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::SetBeforeRefresh);
        c.Event("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::SetBeforeScroll);
        c.Event("OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::SetOnCalcFields);
        c.Event("OnDeleteError", &TDataSet::OnDeleteError, &TDataSet::SetOnDeleteError);
        c.Event("OnEditError", &TDataSet::OnEditError, &TDataSet::SetOnEditError);
        c.Event("OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::SetOnFilterRecord);
        c.Event("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::SetOnNewRecord);
        c.Event("OnPostError", &TDataSet::OnPostError, &TDataSet::SetOnPostError);
      });
  return info;
}

TDataSet::TDataSet() : field_defs_(this) {}

// The subclass is gone by now, so InternalClose cannot run: what it held died with it.
TDataSet::~TDataSet() {
  // CloseCursor looks at this flag to decide whether to call InternalClose, which is pure virtual
  // at this point, so it has to be cleared first.
  cursor_open_ = false;
  CloseCursor();
  // What remains are fields of other owners; they outlive the dataset.
  for (TField* field : std::vector<TField*>(fields_.begin(), fields_.end())) field->Detach();
}

// The cursor already counts as open while the fields are being bound, so dsOpening is excluded
// separately. IsCursorOpen is virtual, and a subclass can narrow the answer further.
bool TDataSet::Active() const {
  return state_ != dsInactive && state_ != dsOpening && IsCursorOpen();
}

void TDataSet::SetActive(bool value) {
  // Other properties, such as the filter, may still be unset while loading. The last value given
  // wins, and Loaded acts on it.
  if (ComponentState().Contains(component::csLoading)) {
    streamed_active_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    DoOpen();
  } else {
    DoClose(!ComponentState().Contains(component::csDestroying));
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamed_active_) {
    // Reset before opening, so a failed open is not repeated by another call of Loaded.
    streamed_active_ = false;
    SetActive(true);
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
}

// BeforeOpen runs outside the try block: if it throws, nothing has been opened and there is
// nothing to undo. From InternalOpen to LoadCurrent, any exception passes through CloseCursor and
// is then rethrown.
void TDataSet::DoOpen() {
  Raise(before_open_, this);
  state_ = dsOpening;
  try {
    InternalOpen();
    // Set only after InternalOpen has returned, so that CloseCursor does not call InternalClose
    // for an open that failed.
    cursor_open_ = true;
    BindFields();
    // The filter and the first read below run in browse state, after binding, because they need
    // the slots that BindFields assigns.
    state_ = dsBrowse;
    CompileFilter();
    visible_ = VisibleRows();
    // With three visible rows the cursor is 0, bof_ true and eof_ false. With none it is -1 and
    // both flags are true.
    cursor_ = visible_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.empty();
    LoadCurrent();
  } catch (...) {
    CloseCursor();
    throw;
  }
  // The handlers run after the try block, so an exception from one of them reaches the caller but
  // leaves the dataset open.
  Raise(after_open_, this);
  if (!IsEmpty()) Raise(after_scroll_, this);
}

// An exception from BeforeClose stops the close before anything is released.
void TDataSet::DoClose(bool raise_events) {
  if (raise_events) Raise(before_close_, this);
  CloseCursor();
  if (raise_events) Raise(after_close_, this);
}

// Serves the normal close, a failed open and the destructor, so it must cope with a dataset at any
// stage of opening. A pending edit is dropped without being posted.
void TDataSet::CloseCursor() noexcept {
  const bool was_open = cursor_open_;
  // State and flag are reset before InternalClose runs, so the dataset no longer reports itself
  // active during that call.
  state_ = dsInactive;
  cursor_open_ = false;
  if (was_open) {
    try {
      InternalClose();
    } catch (...) {
      // Closing must always succeed; the subclass has nothing left to give back.
    }
  }
  UnbindFields();
  DestroyDefaultFields();
  visible_.clear();
  cursor_ = -1;
  bof_ = eof_ = true;
  has_current_ = false;
  current_ = {};
  before_edit_record_ = {};
  scratch_ = {};
  override_record_ = nullptr;
  modified_ = false;
  filter_predicate_ = nullptr;
}

// --- Fields

TField* TDataSet::FindField(std::string_view name) const {
  // Direct fields are tried first, so a top-level name wins over a nested one. The walk below uses
  // a stack of field lists and compares full names.
  if (TField* field = fields_.FindField(name)) return field;
  // Nested fields by their full names.
  std::vector<const TFields*> lists{&fields_};
  while (!lists.empty()) {
    const TFields* list = lists.back();
    lists.pop_back();
    for (TField* field : *list) {
      if (base::SameText(field->FullName(), name)) return field;
      if (auto* object = dynamic_cast<TObjectField*>(field)) lists.push_back(&object->Fields());
    }
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError("Field '" + std::string(name) + "' not found");
  return *field;
}

const component::TClassInfo* TDataSet::GetFieldClass(TFieldType type) const {
  return DefaultFieldClass(type);
}

// slot_ has two meanings: the column index for a data field, the position among the calculated
// values for a calculated one. With columns ID and NOME and the fields NOME, a calculated one and
// ID, the slots are 1, 0 and 0, and the field numbers 2, 0 and 1.
void TDataSet::BindFields() {
  if (fields_.Count() == 0) CreateDefaultFields();
  calculated_count_ = 0;
  for (TField* field : fields_) {
    field->field_no_ = 0;
    field->slot_ = -1;
    if (field->IsCalculated()) {
      field->slot_ = calculated_count_++;
      continue;
    }
    // A field that is neither calculated nor fkData keeps slot -1, which marks it as having no
    // stored value.
    if (field->FieldKind() != fkData) continue;
    const int index = field_defs_.IndexOf(field->FieldName());
    if (index < 0) DatabaseError("Field '" + field->DisplayName() + "' not found");
    const TFieldDef& def = field_defs_[index];
    if (!field->AcceptsColumnType(def.DataType())) {
      DatabaseError("Type mismatch for field '" + field->DisplayName() +
                    "', expecting: " + FieldTypeDisplayName(field->DataType()) +
                    " actual: " + FieldTypeDisplayName(def.DataType()));
    }
    field->slot_ = index;
    field->field_no_ = index + 1;
    if (auto* object = dynamic_cast<TObjectField*>(field)) BindChildren(*object, def);
  }
}

// Children bind to the child definitions by name, or by position when the column
// definition describes no children.
void TDataSet::BindChildren(TObjectField& parent, const TFieldDef& def) {
  // A child's slot counts within its parent's value, not within the record. The position set first
  // stands when there are no child definitions, and then neither name nor type is checked.
  for (int i = 0; i < parent.FieldCount(); ++i) {
    TField& child = parent.Fields()[i];
    child.slot_ = i;
    if (def.HasChildDefs()) {
      const TFieldDefs& children = def.ChildDefs();
      const int index = children.IndexOf(child.FieldName());
      if (index < 0) DatabaseError("Field '" + child.FullName() + "' not found");
      if (!child.AcceptsColumnType(children[index].DataType())) {
        DatabaseError("Type mismatch for field '" + child.FullName() +
                      "', expecting: " + FieldTypeDisplayName(child.DataType()) +
                      " actual: " + FieldTypeDisplayName(children[index].DataType()));
      }
      child.slot_ = index;
      if (auto* object = dynamic_cast<TObjectField*>(&child)) {
        BindChildren(*object, children[index]);
      }
    }
  }
}

void TDataSet::CreateDefaultFields() {
  for (int i = 0; i < field_defs_.Count(); ++i) CreateDefaultField(field_defs_[i], nullptr);
}

void TDataSet::CreateDefaultField(const TFieldDef& def, TObjectField* parent) {
  const component::TClassInfo* field_class = GetFieldClass(def.DataType());
  if (field_class == nullptr) {
    DatabaseError("Field '" + def.Name() + "' is of an unknown type");
  }
  TField& field = InsertComponent(CreateField(*field_class, def.DataType()));
  // Recorded before the field is configured, so that if a later step throws, the cleanup in DoOpen
  // still finds it.
  default_fields_.push_back(&field);
  field.SetFieldName(def.Name());
  field.SetSize(def.Size());
  field.SetRequired(def.Required());
  field.SetReadOnly(def.Attributes().Contains(faReadonly));
  if (auto* bcd = dynamic_cast<TBCDField*>(&field)) bcd->SetPrecision(def.Precision());
  // Only top-level fields are attached to the dataset directly; nested ones are reached through
  // their parent, which is why the lookups and UnbindFields descend into object fields.
  if (parent != nullptr) {
    field.SetParentField(parent);
  } else {
    field.SetDataSet(this);
  }
  // The parent is already in default_fields_ when its children are added. For ENDERECO with the
  // child CIDADE the list is ENDERECO, CIDADE, and destruction from the back removes CIDADE first.
  if (auto* object = dynamic_cast<TObjectField*>(&field); object != nullptr && def.HasChildDefs()) {
    const TFieldDefs& children = def.ChildDefs();
    for (int i = 0; i < children.Count(); ++i) CreateDefaultField(children[i], object);
  }
}

void TDataSet::DestroyDefaultFields() noexcept {
  // The last created first, so that children go before their object field.
  while (!default_fields_.empty()) {
    TField* field = default_fields_.back();
    // Removed from the list before it is destroyed, so the list does not hold a dangling pointer.
    default_fields_.pop_back();
    // A default field may have been given another owner since the open; it is then only detached,
    // since destroying it is up to that owner.
    if (field->Owner() == this) {
      DestroyComponent(*field);
    } else {
      field->Detach();
    }
  }
}

// Must run while the default fields still exist, because it walks fields_ and the nested lists.
// Persistent fields lose just their column number and slot, which the next open assigns afresh.
void TDataSet::UnbindFields() noexcept {
  std::vector<const TFields*> lists{&fields_};
  while (!lists.empty()) {
    const TFields* list = lists.back();
    lists.pop_back();
    for (TField* field : *list) {
      field->field_no_ = 0;
      field->slot_ = -1;
      if (auto* object = dynamic_cast<TObjectField*>(field)) lists.push_back(&object->Fields());
    }
  }
  calculated_count_ = 0;
}

}  // namespace platform::data
