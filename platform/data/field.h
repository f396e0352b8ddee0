// TField: one column of a dataset's current record, with typed access to its value.
//
// A field is a component. Persistent fields are declared in a data module's description
// and owned by the module; default fields are created by the dataset when it opens without
// persistent fields, owned by the dataset and destroyed when it closes. A field belongs to
// at most one dataset at a time (DataSet / SetDataSet), in the dataset's Fields list.
// Setting DataSet moves a field from one dataset to another; a field owned by someone else
// than its dataset outlives the dataset, which detaches it when it is destroyed. A field
// nested in an object field (ParentField) belongs to that field's dataset instead and is
// listed in the object field's Fields, not in the dataset's.
//
// Values. A field holds no value itself: it reads and writes the slot of the dataset's
// active record that it was bound to when the dataset opened (record_buffer.h). Reading a
// field without dataset, of a closed dataset or of an empty one gives null. The typed
// accessors follow the framework's conversion rules, which differ per field class
// (field_classes.h): a null value reads as "", 0, 0.0 or false; a conversion that the
// class does not offer raises EDatabaseError "Cannot access field 'NAME' as type TYPE";
// a text that does not hold a value of the field's kind raises EConvertError; assigning ""
// to a field that is not a text field clears it (null). Writing requires the dataset to be
// in edit or insert mode (calculated fields: also while it calculates) and the field not to
// be ReadOnly.
//
// A field belongs to its dataset's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/variant.h"
#include "platform/component/component.h"
#include "platform/data/db_types.h"

namespace platform::data {

class TDataSet;
class TField;
class TObjectField;

// An ordered list of fields that it does not own: the fields of a dataset, or the child
// fields of an object field.
class TFields {
 public:
  TFields() = default;
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(fields_.size()); }
  // THROWS base::EListError when index is outside 0..Count()-1.
  TField& Fields(int index) const;
  TField& operator[](int index) const { return Fields(index); }
  // The field whose FieldName is name (ignoring ASCII case), or nullptr.
  TField* FindField(std::string_view name) const;
  // THROWS EDatabaseError "Field 'NAME' not found".
  TField& FieldByName(std::string_view name) const;
  // The position of field, or -1.
  int IndexOf(const TField& field) const;

  std::vector<TField*>::const_iterator begin() const { return fields_.begin(); }
  std::vector<TField*>::const_iterator end() const { return fields_.end(); }

 private:
  friend class TField;
  friend class TDataSet;
  friend class TObjectField;

  void Add(TField& field) { fields_.push_back(&field); }
  void Remove(TField& field);
  void Move(TField& field, int new_index);

  std::vector<TField*> fields_;
};

class TField : public component::TComponent {
 public:
  TField();
  // Detaches the field from its dataset or parent field.
  ~TField() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Identity and layout
  const std::string& FieldName() const { return field_name_; }
  // THROWS EDatabaseError when the field's dataset is open, or when another field of the
  // dataset (or of the parent field) already has that name.
  void SetFieldName(std::string name);
  // The name qualified by the parent fields' names ("ENDERECO.CIDADE").
  std::string FullName() const;
  TFieldType DataType() const { return data_type_; }
  // Text length for text fields, byte count for binary fields, scale for BCD fields;
  // 0 where the class has no size.
  int Size() const { return size_; }
  // THROWS EDatabaseError while the dataset is open.
  void SetSize(int size);
  TFieldKind FieldKind() const { return field_kind_; }
  // THROWS EDatabaseError while the dataset is open.
  void SetFieldKind(TFieldKind kind);
  // Calculated, internally calculated and lookup fields, whose values do not come from the
  // rows.
  bool IsCalculated() const { return field_kind_ != fkData && field_kind_ != fkAggregate; }
  // The column number (1-based) bound while the dataset is open; 0 otherwise.
  int FieldNo() const { return field_no_; }
  // Blob and memo fields.
  virtual bool IsBlob() const { return false; }

  // --- Owners
  TDataSet* DataSet() const { return dataset_; }
  // Moves the field to the end of dataset's Fields (nullptr: to none). A nested field
  // leaves its parent field.
  // THROWS EDatabaseError when the old or the new dataset is open, or when the new one
  // already has a field of that name; the field then stays where it was.
  void SetDataSet(TDataSet* dataset);
  TObjectField* ParentField() const { return parent_field_; }
  // Makes the field a child of parent (nullptr: of none); it leaves its dataset's Fields
  // list and belongs to parent's dataset.
  // THROWS EDatabaseError as SetDataSet does.
  void SetParentField(TObjectField* parent);
  // The position in the dataset's (or the parent field's) Fields; -1 when in none.
  int Index() const;
  // Moves the field within that list; index is clamped to the list.
  void SetIndex(int index);

  // --- Attributes
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  // The label set, or FieldName when none is.
  const std::string& DisplayLabel() const;
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  const std::string& DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const { return display_width_; }
  void SetDisplayWidth(int value) { display_width_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { alignment_ = value; }
  TProviderFlags ProviderFlags() const { return provider_flags_; }
  void SetProviderFlags(TProviderFlags flags) { provider_flags_ = flags; }
  // The column the field came from ("TABLE.COLUMN"), as providers name it.
  const std::string& Origin() const { return origin_; }
  void SetOrigin(std::string origin) { origin_ = std::move(origin); }

  // --- Value
  bool IsNull() const;
  // The value as a variant of the field's kind; null when IsNull.
  base::Variant Value() const { return IsNull() ? base::Variant::Null() : GetAsVariant(); }
  // Empty or null clears the field. THROWS as the typed setters do.
  void SetValue(const base::Variant& value);
  // The value the field had before the current edit, or as the dataset last stored it.
  base::Variant OldValue() const;
  std::string AsString() const;
  void SetAsString(const std::string& value);
  int AsInteger() const;
  void SetAsInteger(int value) { SetAsLargeInt(value); }
  std::int64_t AsLargeInt() const;
  void SetAsLargeInt(std::int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double value) { SetAsFloat(value); }
  base::TDateTime AsDateTime() const;
  void SetAsDateTime(base::TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  // THROWS EDatabaseError when the field cannot be modified now.
  void Clear();

  // For a default field: takes the data type of the column it is created for, when the
  // class holds several (a text field for ftFixedChar, a blob field for ftOraBlob).
  // THROWS EDatabaseError when the class does not hold columns of that type.
  void SetColumnType(TFieldType type);
  // Whether the field may be bound to a column of that type: the field's own type, or a
  // type whose default field class is the field's class, an ancestor of it, or derived
  // from it (a text field binds to ftFixedChar, a float field to ftCurrency).
  bool AcceptsColumnType(TFieldType type) const;

  // A field read from a description attaches to the component it is nested in: an object
  // field (becomes its child) or a dataset.
  void ReadFinished(component::TComponent& parent) override;

 protected:
  // A field class sets its data type (and default size) in its constructor.
  void SetDataType(TFieldType type) { data_type_ = type; }
  void SetDefaultSize(int size) { size_ = size; }
  // The column types a field class holds besides its own; the base holds none.
  virtual bool HoldsColumnType(TFieldType type) const { return type == data_type_; }

  // The stored value of the active record: null when there is none or the field is null.
  const base::Variant& Data() const;
  // Stores value, which the caller has converted to the field's storage kind (or null).
  // THROWS EDatabaseError when the field cannot be modified now.
  void SetData(base::Variant value);

  // Conversions of a non-null value. The base implementations raise the access error.
  virtual base::Variant GetAsVariant() const { return Data(); }
  virtual std::string GetAsString() const;
  virtual std::int64_t GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual base::TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  // Stores a non-empty value. The base implementations raise the access error, except
  // SetVariant, which dispatches on the variant's kind.
  virtual void SetVariant(const base::Variant& value);
  virtual void SetString(const std::string& value);
  virtual void SetLargeInt(std::int64_t value);
  virtual void SetFloat(double value);
  virtual void SetDateTime(base::TDateTime value);
  virtual void SetBoolean(bool value);

  // THROWS EDatabaseError "Cannot access field 'NAME' as type TYPE".
  [[noreturn]] void AccessError(const char* type_name) const;
  // THROWS EDatabaseError "VALUE is not a valid value for field 'NAME'. The allowed range
  // is MIN to MAX".
  [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                               const std::string& max) const;

 private:
  friend class TDataSet;
  friend class TObjectField;

  // The slot the field reads in record, or nullptr; for writing, made to exist.
  const base::Variant* Slot() const;
  base::Variant* MutableSlot();
  // Leaves the dataset or parent field it is in, without checks (the destructor's way).
  void Detach();
  // THROWS EDatabaseError when another field in list has name.
  void CheckUniqueName(const TFields& list, std::string_view name) const;
  void CheckInactive(const TDataSet* dataset) const;

  std::string field_name_;
  TFieldType data_type_ = ftUnknown;
  int size_ = 0;
  TFieldKind field_kind_ = fkData;
  TDataSet* dataset_ = nullptr;
  TObjectField* parent_field_ = nullptr;
  bool required_ = false;
  bool read_only_ = false;
  bool visible_ = true;
  std::string display_label_;
  int display_width_ = 0;
  TAlignment alignment_ = taLeftJustify;
  TProviderFlags provider_flags_{pfInUpdate, pfInWhere};
  std::string origin_;
  // Bound while the dataset is open: the column number, or the slot among the calculated
  // values, or the element of the parent field's value (-1 when unbound).
  int field_no_ = 0;
  int slot_ = -1;
};

}  // namespace platform::data
