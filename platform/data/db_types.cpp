/*
 * Keeps the value names of the enumerations in arrays indexed by ordinal and converts between the
 * two. Names are found by index and ordinals by a linear search, both through shared helpers, so
 * each array must list its names in the order of its enumeration. The same arrays feed the
 * TEnumInfo tables, which are built on first use and then shared. Names and tables therefore
 * cannot disagree, but a new enumerator needs its name added here at the same position.
 */
#include "platform/data/db_types.h"

#include <array>
#include <span>
#include <vector>

#include "platform/base/text.h"
#include "platform/component/class_info.h"

namespace platform::data {
namespace {

// Indexed by ordinal.
constexpr std::array<const char*, kFieldTypeCount> kFieldTypeNames = {
    "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",
};

// The stated size catches surplus names at compile time, but not missing ones: those would leave
// null pointers at the end, which the name search would then read.
constexpr std::array<const char*, 5> kParamTypeNames = {"ptUnknown", "ptInput", "ptOutput",
                                                        "ptInputOutput", "ptResult"};

constexpr std::array<const char*, 5> kFieldKindNames = {"fkData", "fkCalculated", "fkLookup",
                                                        "fkInternalCalc", "fkAggregate"};

constexpr std::array<const char*, 13> kDataSetStateNames = {
    "dsInactive",   "dsBrowse",       "dsEdit",     "dsInsert",   "dsSetKey",
    "dsCalcFields", "dsFilter",       "dsNewValue", "dsOldValue", "dsCurValue",
    "dsBlockRead",  "dsInternalCalc", "dsOpening",
};

constexpr std::array<const char*, 4> kProviderFlagNames = {"pfInUpdate", "pfInWhere", "pfInKey",
                                                           "pfHidden"};
constexpr std::array<const char*, 6> kFieldAttributeNames = {
    "faHiddenCol", "faReadonly", "faRequired", "faLink", "faUnNamed", "faFixed"};
constexpr std::array<const char*, 3> kAlignmentNames = {"taLeftJustify", "taRightJustify",
                                                        "taCenter"};

constexpr std::array<const char*, 2> kFilterOptionNames = {"foCaseInsensitive",
                                                           "foNoPartialCompare"};

// Numbers the names from 0 by position, so the second of the alignment names, "taRightJustify",
// gets the value 1.
component::TEnumInfo MakeEnum(const char* type_name, std::span<const char* const> names) {
  std::vector<component::TEnumInfo::Value> values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    values.push_back({names[i], static_cast<int>(i)});
  }
  return component::TEnumInfo(type_name, std::move(values));
}

// The range check matters because an enumeration variable can hold an ordinal beyond its last
// name, for instance one cast from stored data. Such a value gives "" rather than a read past the
// array.
const char* NameAt(std::span<const char* const> names, int ordinal) {
  return ordinal >= 0 && ordinal < static_cast<int>(names.size()) ? names[ordinal] : "";
}

// The position of the match is the ordinal: "FTSTRING" matches "ftString" at index 1, which is
// ftString.
std::optional<int> OrdinalOf(std::span<const char* const> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (base::SameText(names[i], name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

const char* FieldTypeName(TFieldType type) { return NameAt(kFieldTypeNames, type); }
const char* ParamTypeName(TParamType type) { return NameAt(kParamTypeNames, type); }
const char* FieldKindName(TFieldKind kind) { return NameAt(kFieldKindNames, kind); }
const char* DataSetStateName(TDataSetState state) { return NameAt(kDataSetStateNames, state); }

std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
  const std::optional<int> ordinal = OrdinalOf(kFieldTypeNames, name);
  if (!ordinal) return std::nullopt;
  // The cast cannot leave the enumeration, since the ordinal is an index into its own name array.
  return static_cast<TFieldType>(*ordinal);
}

std::optional<TParamType> ParamTypeFromName(std::string_view name) {
  const std::optional<int> ordinal = OrdinalOf(kParamTypeNames, name);
  if (!ordinal) return std::nullopt;
  return static_cast<TParamType>(*ordinal);
}

// The static local is built by the first call, once even with several threads, and later calls
// return the same object. Callers may therefore keep the reference. The other tables below work
// the same way.
const component::TEnumInfo& FieldTypeEnum() {
  static const component::TEnumInfo info = MakeEnum("TFieldType", kFieldTypeNames);
  return info;
}
const component::TEnumInfo& ParamTypeEnum() {
  static const component::TEnumInfo info = MakeEnum("TParamType", kParamTypeNames);
  return info;
}
const component::TEnumInfo& FieldKindEnum() {
  static const component::TEnumInfo info = MakeEnum("TFieldKind", kFieldKindNames);
  return info;
}
const component::TEnumInfo& ProviderFlagEnum() {
  static const component::TEnumInfo info = MakeEnum("TProviderFlag", kProviderFlagNames);
  return info;
}
const component::TEnumInfo& FieldAttributeEnum() {
  static const component::TEnumInfo info = MakeEnum("TFieldAttribute", kFieldAttributeNames);
  return info;
}
const component::TEnumInfo& AlignmentEnum() {
  static const component::TEnumInfo info = MakeEnum("TAlignment", kAlignmentNames);
  return info;
}

const component::TEnumInfo& FilterOptionEnum() {
  static const component::TEnumInfo info = MakeEnum("TFilterOption", kFilterOptionNames);
  return info;
}

std::string FieldTypeDisplayName(TFieldType type) {
  const std::string_view name = FieldTypeName(type);
  // "ftString" becomes "String". An ordinal without a name gives an empty view, on which substr(2)
  // would throw, so it is passed through as it is.
  return std::string(name.empty() ? name : name.substr(2));
}

}  // namespace platform::data
