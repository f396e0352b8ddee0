#include "platform/data/db_types.h"

#include <array>
#include <span>

#include "platform/base/text.h"

namespace platform::data {
namespace {

// Indexed by ordinal.
constexpr std::array<const char*, kFieldTypeCount> kFieldTypeNames = {
    "ftUnknown",    "ftString",     "ftSmallint",   "ftInteger",   "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",        "ftDate",      "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",    "ftBlob",      "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle",   "ftTypedBinary", "ftCursor",  "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",        "ftArray",     "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",    "ftInterface", "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",
};

constexpr std::array<const char*, 5> kParamTypeNames = {"ptUnknown", "ptInput", "ptOutput",
                                                        "ptInputOutput", "ptResult"};

constexpr std::array<const char*, 5> kFieldKindNames = {"fkData", "fkCalculated", "fkLookup",
                                                        "fkInternalCalc", "fkAggregate"};

constexpr std::array<const char*, 13> kDataSetStateNames = {
    "dsInactive", "dsBrowse",  "dsEdit",    "dsInsert",    "dsSetKey",
    "dsCalcFields", "dsFilter", "dsNewValue", "dsOldValue", "dsCurValue",
    "dsBlockRead", "dsInternalCalc", "dsOpening",
};

const char* NameAt(std::span<const char* const> names, int ordinal) {
  return ordinal >= 0 && ordinal < static_cast<int>(names.size()) ? names[ordinal] : "";
}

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
  return static_cast<TFieldType>(*ordinal);
}

std::optional<TParamType> ParamTypeFromName(std::string_view name) {
  const std::optional<int> ordinal = OrdinalOf(kParamTypeNames, name);
  if (!ordinal) return std::nullopt;
  return static_cast<TParamType>(*ordinal);
}

std::string FieldTypeDisplayName(TFieldType type) {
  const std::string_view name = FieldTypeName(type);
  return std::string(name.empty() ? name : name.substr(2));
}

}  // namespace platform::data
