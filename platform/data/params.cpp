/*
 * Keeps the named values of a statement and ties them to the markers in its text. ParseSQL takes
 * the markers from the scanner, rebuilds the list from them on request and returns the text with
 * placeholders. Values then arrive through the parameters' setters or in bulk through
 * AssignValues, which matches by name. Name lookups go through FindParam, a linear search that
 * ignores case.
 */
#include "platform/data/params.h"

#include <limits>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/data/db_errors.h"
#include "platform/data/sql_param_scanner.h"

namespace platform::data {
namespace {

using base::Variant;
using base::VariantKind;

// The data type a value of that kind takes when nothing says otherwise.
TFieldType DataTypeOf(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kBoolean:
      return ftBoolean;
    case VariantKind::kInteger: {
      const std::int64_t v = value.AsInt64();
      // An integer outside the range of int needs the wider type: 2147483647 gives ftInteger,
      // 2147483648 gives ftLargeint.
      return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()
                 ? ftInteger
                 : ftLargeint;
    }
    case VariantKind::kFloat:
      return ftFloat;
    case VariantKind::kDateTime:
      return ftDateTime;
    case VariantKind::kText:
      return ftString;
    case VariantKind::kBytes:
      return ftBlob;
    case VariantKind::kArray:
    case VariantKind::kDataPacket:
      return ftVariant;
    // Null and empty values end here, so a parameter that is first given null stays ftUnknown and
    // takes its type from a later value.
    default:
      return ftUnknown;
  }
}

}  // namespace

// --- TParam

const component::TClassInfo& TParam::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TParam, component::TCollectionItem>(
          "TParam", [](component::ClassBuilder<TParam>& c) {
            c.Enumeration("DataType", FieldTypeEnum(), &TParam::DataType, &TParam::SetDataType);
            c.String("Name", &TParam::Name, &TParam::SetName);
            c.Enumeration("ParamType", ParamTypeEnum(), &TParam::ParamType, &TParam::SetParamType);
            c.Integer("Size", &TParam::Size, &TParam::SetSize);
          });
  return info;
}

// A type that is already set wins over the kind of the value: an ftString parameter given the
// integer 5 stays ftString and holds an integer. Null counts as bound, empty does not.
void TParam::SetValue(const Variant& value) {
  if (data_type_ == ftUnknown) data_type_ = DataTypeOf(value);
  value_ = value;
  bound_ = !value.IsEmpty();
}

// Unlike SetValue, replaces the data type even when one is set, and marks the parameter bound
// whatever the value is.
void TParam::Store(TFieldType type, Variant value) {
  data_type_ = type;
  value_ = std::move(value);
  bound_ = true;
}

void TParam::Assign(const component::TPersistent& source) {
  const auto* param = dynamic_cast<const TParam*>(&source);
  if (param == nullptr) {
    throw base::EConvertError("Cannot assign a " + source.ClassName() + " to a TParam");
  }
  // Fields are copied directly, not through SetValue, which would work out the type and the bound
  // flag anew.
  name_ = param->name_;
  data_type_ = param->data_type_;
  param_type_ = param->param_type_;
  size_ = param->size_;
  bound_ = param->bound_;
  value_ = param->value_;
}

// --- TParams

const component::TClassInfo& TParams::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TParams, component::TCollection>(
      "TParams", [](component::ClassBuilder<TParams>&) {});
  return info;
}

// Names TParam as the item class, which the casts in Items and CreateParam rely on.
TParams::TParams() : TCollection(TCollection::ItemsOf<TParam>()) {}

TParam& TParams::Items(int index) const { return static_cast<TParam&>(TCollection::Items(index)); }

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType param_type) {
  auto& param = static_cast<TParam&>(Add());
  param.SetDataType(type);
  param.SetName(std::move(name));
  param.SetParamType(param_type);
  return param;
}

// The first match wins, so in a list made with kOncePerOccurrence the later parameters of a
// repeated name are reached only by index.
TParam* TParams::FindParam(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    if (base::SameText(Items(i).Name(), name)) return &Items(i);
  }
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  TParam* param = FindParam(name);
  if (param == nullptr) DatabaseError("Parameter '" + std::string(name) + "' not found");
  return *param;
}

void TParams::AssignValues(const TParams& source) {
  for (int i = 0; i < source.Count(); ++i) {
    const TParam& from = source[i];
    if (TParam* to = FindParam(from.Name())) {
      // The order matters. The type goes first so that SetValue infers one only if the source has
      // none; the bound flag goes last because SetValue sets it from the value, and a null value
      // that was never bound would otherwise become bound.
      to->SetDataType(from.DataType());
      to->SetValue(from.Value());
      to->SetBound(from.Bound());
    }
  }
}

std::string TParams::ParseSQL(std::string_view sql, bool do_create, ParamListing listing) {
  const std::vector<SqlParamMarker> markers = FindParamMarkers(sql);
  if (do_create) {
    Clear();
    for (const SqlParamMarker& marker : markers) {
      // Searches the list built so far, ignoring case: ":id" followed by ":ID" gives one
      // parameter, named "id".
      if (listing == ParamListing::kOncePerName && FindParam(marker.name) != nullptr) continue;
      CreateParam(ftUnknown, marker.name, ptInput);
    }
  }
  // Each marker is replaced, whatever the listing: "a = :X or b = :X" returns two "?" even when X
  // is listed once.
  return ReplaceParamMarkers(sql, markers);
}

}  // namespace platform::data
