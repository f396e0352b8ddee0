// Parameter lists of statements: TParam (one named value) and TParams (the list).
//
// A parameter has a name, a data type, a parameter type and a value that is empty until
// something assigns it (IsNull is then true, as it is for null). The typed setters store
// the value and set the data type to theirs (AsString: ftString, AsInteger: ftInteger,
// ...); Value stores any variant and sets the data type from the variant only while it is
// still ftUnknown. The typed getters read null or empty as "", 0, 0.0 or false and convert
// other values by the variant's rules (base/variant.h).
//
// A parameter list is a collection (a description stores it as items with Name, DataType,
// ParamType and Size); names are looked up ignoring ASCII case. ParseSQL builds the list
// from the `:NAME` markers of a statement (sql_param_scanner.h), once per distinct name as
// the native drivers list them, or once per occurrence as ADO does.
//
// A list belongs to the component that owns it and to that component's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/date_time.h"
#include "platform/base/variant.h"
#include "platform/component/collection.h"
#include "platform/data/db_types.h"

namespace platform::data {

class TParams;

class TParam : public component::TCollectionItem {
 public:
  TParam() = default;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  TParamType ParamType() const { return param_type_; }
  void SetParamType(TParamType type) { param_type_ = type; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  // Whether a value was given to the parameter (also a null one); cleared by an empty one.
  bool Bound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }

  // Null or empty.
  bool IsNull() const { return value_.IsClear(); }
  // Makes the value null; the data type stays.
  void Clear() { value_ = base::Variant::Null(); }

  const base::Variant& Value() const { return value_; }
  void SetValue(const base::Variant& value);

  // THROW base::EVariantError or base::EConvertError when the value cannot be read so.
  std::string AsString() const { return value_.AsString(); }
  int AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
  std::int64_t AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
  double AsFloat() const { return IsNull() ? 0.0 : value_.AsFloat(); }
  double AsCurrency() const { return AsFloat(); }
  base::TDateTime AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
  bool AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }

  void SetAsString(std::string value) { Store(ftString, std::move(value)); }
  void SetAsMemo(std::string value) { Store(ftMemo, std::move(value)); }
  void SetAsInteger(int value) { Store(ftInteger, value); }
  void SetAsSmallInt(int value) { Store(ftSmallint, value); }
  void SetAsWord(int value) { Store(ftWord, value); }
  void SetAsLargeInt(std::int64_t value) { Store(ftLargeint, value); }
  void SetAsFloat(double value) { Store(ftFloat, value); }
  void SetAsCurrency(double value) { Store(ftCurrency, value); }
  void SetAsDateTime(base::TDateTime value) {
    Store(ftDateTime, base::Variant::FromDateTime(value));
  }
  void SetAsDate(base::TDateTime value) { Store(ftDate, base::Variant::FromDateTime(value)); }
  void SetAsTime(base::TDateTime value) { Store(ftTime, base::Variant::FromDateTime(value)); }
  void SetAsBoolean(bool value) { Store(ftBoolean, value); }
  void SetAsBlob(base::Bytes value) { Store(ftBlob, std::move(value)); }

  // Copies name, data type, parameter type, size, value and bound flag of another
  // parameter. THROWS base::EConvertError for a source that is not a TParam.
  void Assign(const component::TPersistent& source) override;

 private:
  void Store(TFieldType type, base::Variant value);

  std::string name_;
  TFieldType data_type_ = ftUnknown;
  TParamType param_type_ = ptUnknown;
  int size_ = 0;
  bool bound_ = false;
  base::Variant value_;
};

// How ParseSQL lists a name that the statement uses more than once.
enum class ParamListing {
  kOncePerName,        // one parameter per distinct name (native drivers)
  kOncePerOccurrence,  // one parameter per marker, in text order (ADO)
};

class TParams : public component::TCollection {
 public:
  TParams();

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // THROWS base::EListError when index is outside 0..Count()-1.
  TParam& Items(int index) const;
  TParam& operator[](int index) const { return Items(index); }
  using TCollection::Add;
  // Appends a parameter.
  TParam& CreateParam(TFieldType type, std::string name, TParamType param_type);

  // The first parameter of that name (ignoring ASCII case), or nullptr.
  TParam* FindParam(std::string_view name) const;
  // THROWS base::EDatabaseError "Parameter 'NAME' not found".
  TParam& ParamByName(std::string_view name) const;

  // For each parameter of source, gives the parameter of the same name in this list (when
  // there is one) source's data type, value and bound flag.
  void AssignValues(const TParams& source);

  // Returns sql with each parameter marker replaced by "?". With do_create, the list is
  // first cleared and then holds a parameter for each marker, as listing says: data type
  // ftUnknown, parameter type ptInput, no value, named as first written.
  std::string ParseSQL(std::string_view sql, bool do_create,
                       ParamListing listing = ParamListing::kOncePerName);
};

}  // namespace platform::data
