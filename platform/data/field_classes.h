// The field classes of the framework, one per kind of column. Each fixes its data type, the
// kind of value it stores in the record (record_buffer.h) and its conversion rules:
//
//   class              stores   AsString          AsInteger/AsFloat   AsDateTime  AsBoolean
//   TStringField       text     the text          parses the text     parses      T/t/Y/y
//   TIntegerField ...  integer  decimal digits    value               -           -
//   TFloatField ...    float    15 digits         rounds / value      -           -
//   TBooleanField      Boolean  DisplayValues     -                   -           value
//   TDateTimeField ... date     short date, time  - / days            value       -
//   TBytesField, blobs bytes    the bytes         -                   -           -
//   TMemoField         text     the text          -                   -           -
//   TVariantField      any      variant rules     variant rules       variant     variant
//
// "-" is the access error. Setting works the other way round: AsString parses for the
// non-text classes ("" clears), AsFloat rounds half to even into an integer field, and a
// value outside the class's range raises EDatabaseError naming the range. A text field
// keeps at most Size characters (Size 0: no limit), as the column it stands for does.
// Dates keep the date part, times the time of day.
//
// Object fields (ADT, array, dataset and reference fields) hold child fields; their value is
// an array with one element per child.
#pragma once

#include <cstdint>
#include <string>

#include "platform/data/field.h"

namespace platform::data {

// --- Text

class TStringField : public TField {
 public:
  TStringField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // A fixed-width column (ftFixedChar) rather than a variable one (ftString).
  bool FixedChar() const { return DataType() == ftFixedChar; }
  void SetFixedChar(bool value);

 protected:
  bool HoldsColumnType(TFieldType type) const override;
  base::Variant GetAsVariant() const override { return GetAsString(); }
  std::string GetAsString() const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  base::TDateTime GetAsDateTime() const override;
  bool GetAsBoolean() const override;
  void SetVariant(const base::Variant& value) override;
  void SetString(const std::string& value) override;
  void SetLargeInt(std::int64_t value) override;
  void SetFloat(double value) override;
  void SetDateTime(base::TDateTime value) override;
  void SetBoolean(bool value) override;
};

// Text of a column declared with wide characters; held as every text in the server.
class TWideStringField : public TStringField {
 public:
  TWideStringField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool HoldsColumnType(TFieldType type) const override { return type == ftWideString; }
};

// A GUID in its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
class TGuidField : public TStringField {
 public:
  TGuidField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool HoldsColumnType(TFieldType type) const override { return type == ftGuid; }
};

// --- Numbers

class TNumericField : public TField {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Formats for showing and editing the value; kept for the clients that read them.
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }
  const std::string& EditFormat() const { return edit_format_; }
  void SetEditFormat(std::string format) { edit_format_ = std::move(format); }

 protected:
  TNumericField();

 private:
  std::string display_format_;
  std::string edit_format_;
};

// 32-bit integers; the derived classes narrow the range.
class TIntegerField : public TNumericField {
 public:
  TIntegerField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  TIntegerField(TFieldType type, std::int64_t min, std::int64_t max);
  base::Variant GetAsVariant() const override { return GetAsLargeInt(); }
  std::string GetAsString() const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  void SetString(const std::string& value) override;
  void SetLargeInt(std::int64_t value) override;
  void SetFloat(double value) override;

 private:
  std::int64_t min_;
  std::int64_t max_;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TWordField : public TIntegerField {
 public:
  TWordField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// 64-bit integers.
class TLargeintField : public TIntegerField {
 public:
  TLargeintField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TFloatField : public TNumericField {
 public:
  TFloatField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Whether the value is an amount of money (for display).
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  // Significant digits for display.
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }

 protected:
  base::Variant GetAsVariant() const override { return GetAsFloat(); }
  std::string GetAsString() const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  void SetString(const std::string& value) override;
  void SetLargeInt(std::int64_t value) override;
  void SetFloat(double value) override;

 private:
  bool currency_ = false;
  int precision_ = 15;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// A fixed-point number with four decimals (a currency value); Size is the column's scale.
class TBCDField : public TNumericField {
 public:
  TBCDField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  // Total digits of the column.
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }

 protected:
  base::Variant GetAsVariant() const override { return GetAsFloat(); }
  std::string GetAsString() const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  void SetString(const std::string& value) override;
  void SetLargeInt(std::int64_t value) override;
  void SetFloat(double value) override;

 private:
  bool currency_ = false;
  int precision_ = 0;
};

// --- Booleans

class TBooleanField : public TField {
 public:
  TBooleanField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The texts of true and false as "TRUE;FALSE"; "" means "True;False", and a text
  // without ";" leaves false without text.
  const std::string& DisplayValues() const { return display_values_; }
  void SetDisplayValues(std::string value);

 protected:
  base::Variant GetAsVariant() const override { return GetAsBoolean(); }
  std::string GetAsString() const override;
  bool GetAsBoolean() const override;
  void SetString(const std::string& value) override;
  void SetBoolean(bool value) override;

 private:
  std::string display_values_;
  std::string true_text_ = "True";
  std::string false_text_ = "False";
};

// --- Dates and times

class TDateTimeField : public TField {
 public:
  TDateTimeField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }

 protected:
  base::Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  base::TDateTime GetAsDateTime() const override;
  // Numbers count days, as date-times do.
  void SetVariant(const base::Variant& value) override;
  void SetString(const std::string& value) override;
  void SetFloat(double value) override { SetDateTime(value); }
  void SetDateTime(base::TDateTime value) override;
  // The part of value that the class keeps.
  virtual base::TDateTime Keep(base::TDateTime value) const { return value; }
  virtual base::TDateTime Parse(const std::string& text) const;

 private:
  std::string display_format_;
};

class TDateField : public TDateTimeField {
 public:
  TDateField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  std::string GetAsString() const override;
  base::TDateTime Keep(base::TDateTime value) const override;
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  std::string GetAsString() const override;
  base::TDateTime Keep(base::TDateTime value) const override;
  base::TDateTime Parse(const std::string& text) const override;
};

// --- Binary

// Bytes of a fixed-width column (at most Size).
class TBytesField : public TField {
 public:
  TBytesField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  explicit TBytesField(TFieldType type);
  base::Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  void SetVariant(const base::Variant& value) override;
  void SetString(const std::string& value) override;
  virtual void SetBytes(base::Bytes value);
};

class TVarBytesField : public TBytesField {
 public:
  TVarBytesField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Binary large objects, of any length. Also the class of the formatted-memo and OLE kinds.
class TBlobField : public TField {
 public:
  TBlobField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool IsBlob() const override { return true; }
  // The length of the value in bytes.
  int BlobSize() const;

 protected:
  explicit TBlobField(TFieldType type);
  bool HoldsColumnType(TFieldType type) const override;
  base::Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  void SetVariant(const base::Variant& value) override;
  void SetString(const std::string& value) override;
};

// Text of any length.
class TMemoField : public TBlobField {
 public:
  TMemoField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool HoldsColumnType(TFieldType type) const override;
  base::Variant GetAsVariant() const override { return GetAsString(); }
  void SetVariant(const base::Variant& value) override;
  void SetString(const std::string& value) override;
};

class TGraphicField : public TBlobField {
 public:
  TGraphicField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool HoldsColumnType(TFieldType type) const override { return type == ftGraphic; }
};

// --- Others

// Any value; conversions follow the variant's rules.
class TVariantField : public TField {
 public:
  TVariantField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  std::string GetAsString() const override { return Data().AsString(); }
  std::int64_t GetAsLargeInt() const override { return Data().AsInt64(); }
  double GetAsFloat() const override { return Data().AsFloat(); }
  base::TDateTime GetAsDateTime() const override { return Data().AsDateTime(); }
  bool GetAsBoolean() const override { return Data().AsBoolean(); }
  void SetVariant(const base::Variant& value) override { SetData(value); }
  void SetString(const std::string& value) override { SetData(value); }
  void SetLargeInt(std::int64_t value) override { SetData(value); }
  void SetFloat(double value) override { SetData(value); }
  void SetDateTime(base::TDateTime value) override { SetData(base::Variant::FromDateTime(value)); }
  void SetBoolean(bool value) override { SetData(value); }
};

// A reference to an interface. The server's variants carry no interface references, so
// the field always reads null and takes no values but null.
class TInterfaceField : public TField {
 public:
  TInterfaceField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  explicit TInterfaceField(TFieldType type);
};

class TIDispatchField : public TInterfaceField {
 public:
  TIDispatchField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// --- Object fields

// A field made of child fields. The children are components of their own (owned by the
// data module, or by the dataset for default fields); they are listed in Fields() in the
// order they were added and belong to this field's dataset. The value is an array with one
// element per child, in that order; a child reads its element.
class TObjectField : public TField {
 public:
  // Detaches the children, which stay alive with their owners.
  ~TObjectField() override;
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const TFields& Fields() const { return child_fields_; }
  int FieldCount() const { return child_fields_.Count(); }

 protected:
  explicit TObjectField(TFieldType type);
  base::Variant GetAsVariant() const override;
  // "(value, value, ...)".
  std::string GetAsString() const override;
  // THROWS EDatabaseError when value is not an array with one element per child.
  void SetVariant(const base::Variant& value) override;

 private:
  friend class TField;
  friend class TDataSet;

  // Gives every child (and their children) this field's dataset.
  void ChildrenFollow();

  TFields child_fields_;
};

class TADTField : public TObjectField {
 public:
  TADTField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TArrayField : public TObjectField {
 public:
  TArrayField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// A nested table's rows, held as the values of its child fields.
class TDataSetField : public TObjectField {
 public:
  TDataSetField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  explicit TDataSetField(TFieldType type) : TObjectField(type) {}
};

class TReferenceField : public TDataSetField {
 public:
  TReferenceField();
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace platform::data
