// The enumerations of the dataset framework. Their names and ordinals are the platform's:
// descriptions name the values ("DataType = ftString"), data packets and drivers store the
// ordinals, so neither may be reordered. Each enumeration has a table of value names, used
// by descriptions and by error messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/component/set.h"

namespace platform::component {
class TEnumInfo;
}

namespace platform::data {

// The data type of a field, a column or a parameter.
enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
};
inline constexpr int kFieldTypeCount = ftFMTBcd + 1;

// How a parameter passes its value.
enum TParamType : std::uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// Where a field's value comes from.
enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// What an error handler (OnPostError, OnEditError, OnDeleteError) asks for: raise the
// error, abort silently, or try the operation again.
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };

enum TFilterOption : std::uint8_t { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = component::TSet<TFilterOption>;

// How a provider uses a field when it applies updates.
enum TProviderFlag : std::uint8_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = component::TSet<TProviderFlag>;

// Attributes of a column definition.
enum TFieldAttribute : std::uint8_t {
  faHiddenCol,
  faReadonly,
  faRequired,
  faLink,
  faUnNamed,
  faFixed,
};
using TFieldAttributes = component::TSet<TFieldAttribute>;

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// "ftString", "ptInput", "fkData", "dsBrowse": the value names as descriptions write them.
// An ordinal outside the enumeration gives "".
const char* FieldTypeName(TFieldType type);
const char* ParamTypeName(TParamType type);
const char* FieldKindName(TFieldKind kind);
const char* DataSetStateName(TDataSetState state);

// The value of a name, compared ignoring ASCII case; nothing for an unknown name.
std::optional<TFieldType> FieldTypeFromName(std::string_view name);
std::optional<TParamType> ParamTypeFromName(std::string_view name);

// The value names of the enumerations that published properties use.
const component::TEnumInfo& FieldTypeEnum();
const component::TEnumInfo& ParamTypeEnum();
const component::TEnumInfo& FieldKindEnum();
const component::TEnumInfo& ProviderFlagEnum();
const component::TEnumInfo& FieldAttributeEnum();
const component::TEnumInfo& AlignmentEnum();
const component::TEnumInfo& FilterOptionEnum();

// The type as error messages show it: the name without its "ft" prefix ("String").
std::string FieldTypeDisplayName(TFieldType type);

}  // namespace platform::data
