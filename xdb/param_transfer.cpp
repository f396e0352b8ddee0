/*
 * Carries the values of a statement's own parameters into its driver's parameter list and leaves
 * both lists with the same names. One template serves both driver kinds through small overloads:
 * for each match it sets the data type, then the value converted to that type, and afterwards it
 * evens out the own list. The driver's list must already reflect the current statement text, since
 * it decides which own entries are deleted and which are added.
 */
#include "xdb/param_transfer.h"

#include <exception>

#include "platform/base/text.h"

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

// The emptiness test looks at the converted result, and at text and bytes only: an integer 0 stays
// 0, while "" for ftString becomes null. An exception thrown by Converted ends here as null.
Variant DriverValue(const Variant& value, TFieldType driver_type) noexcept {
  try {
    if (value.IsClear()) return Variant::Null();
    Variant result = driver_type == ftBlob ? value : Converted(value, driver_type);
    return HasEmptyText(result) ? Variant::Null() : result;
  } catch (const std::exception&) {
    return Variant::Null();
  }
}

namespace {

namespace drivers = platform::drivers;

int Count(const TParams& list) { return list.Count(); }
int Count(const drivers::TParameters& list) { return list.Count(); }
TParam& Item(TParams& list, int i) { return list[i]; }
drivers::TParameter& Item(drivers::TParameters& list, int i) { return list[i]; }
TParamType TypeOf(const TParam& p) { return p.ParamType(); }
TParamType TypeOf(const drivers::TParameter& p) { return drivers::ParamTypeOf(p.Direction()); }
void MarkInput(TParam& p) {
  p.SetParamType(ptInput);
  p.SetBound(true);
}
void MarkInput(drivers::TParameter& p) { p.SetDirection(drivers::pdInput); }

// native: the driver takes every data type, also ftUnknown; ADO only the known ones.
template <typename List>
void TransferValues(TParams& params, List& driver, bool native, settings::TXDBType server_type) {
  // i moves on only after a match, because Delete(i) shifts the next entry into its place: with
  // own entries A, B, C and driver parameters A, C, entry B is deleted at 1 and C is then read at
  // 1.
  for (int i = 0; i < params.Count();) {
    const TParam& p = params[i];
    bool found = false;
    for (int k = 0; k < Count(driver); ++k) {
      auto& d = Item(driver, k);
      if (!platform::base::SameText(d.Name(), p.Name())) continue;
      found = true;
      // The type goes first, since GiveDriverValue converts to whatever type d has by then. An ADO
      // parameter facing ftUnknown keeps its own type, and the value is converted to that one.
      if (native || p.DataType() != ftUnknown) {
        d.SetDataType(DriverDataType(p.DataType(), server_type));
      }
      GiveDriverValue(p.Value(), d);
      MarkInput(d);
    }
    if (found) {
      ++i;
    } else {
      params.Delete(i);  // the statement no longer uses it
    }
  }
  // A name the driver lists twice is added once, because FindParam already meets the entry created
  // for its first occurrence.
  for (int k = 0; k < Count(driver); ++k) {
    const auto& d = Item(driver, k);
    if (params.FindParam(d.Name()) == nullptr) {
      params.CreateParam(d.DataType(), d.Name(), TypeOf(d));
    }
  }
}

}  // namespace

void TransferParamValues(TParams& params, TParams& driver, settings::TXDBType server_type) {
  TransferValues(params, driver, true, server_type);
}

void TransferParamValues(TParams& params, platform::drivers::TParameters& driver,
                         settings::TXDBType server_type) {
  TransferValues(params, driver, false, server_type);
}

}  // namespace xdb
