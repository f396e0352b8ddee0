#include "xdb/param_transfer.h"

#include <exception>

namespace xdb {

using platform::base::Variant;
using platform::base::VariantKind;
using namespace platform::data;

TFieldType DriverDataType(TFieldType type, settings::TXDBType server_type) {
  return type == ftGraphic && server_type == settings::xdtCR_Oracle ? ftBlob : type;
}

namespace {

Variant Converted(const Variant& value, TFieldType type) {
  switch (type) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftGuid:
    case ftWideString:  // texts inside the server are single-byte throughout
      return value.AsString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return value.AsInteger();
    case ftLargeint:
      return value.AsInt64();
    case ftBoolean:
      return value.AsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return value.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Variant::FromDateTime(value.AsDateTime());
    default:  // ftVariant, binary, nested and other kinds go as they are
      return value;
  }
}

bool HasEmptyText(const Variant& value) {
  if (value.Kind() == VariantKind::kText) return value.AsString().empty();
  if (value.Kind() == VariantKind::kBytes) return value.AsBytes().empty();
  return false;
}

}  // namespace

Variant DriverValue(const Variant& value, TFieldType driver_type) noexcept {
  try {
    if (value.IsClear()) return Variant::Null();
    Variant result = driver_type == ftBlob ? value : Converted(value, driver_type);
    return HasEmptyText(result) ? Variant::Null() : result;
  } catch (const std::exception&) {
    return Variant::Null();
  }
}

}  // namespace xdb
