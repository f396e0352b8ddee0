// Creating fields by data type and by class name. A dataset creates its default fields
// from the class its GetFieldClass names for each column type; the framework's table is
// DefaultFieldClass, and a driver family may answer with classes derived from those.
#pragma once

#include <memory>
#include <string_view>

#include "platform/component/class_info.h"
#include "platform/data/db_types.h"

namespace platform::data {

class TField;

// The framework's field class for a column type:
//   ftString, ftFixedChar -> TStringField      ftWideString -> TWideStringField
//   ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint -> the class of that name
//   ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes,
//   ftVarBytes, ftGraphic, ftADT, ftArray, ftReference, ftDataSet, ftVariant,
//   ftInterface, ftIDispatch, ftGuid -> the class of that name
//   ftBlob, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob -> TBlobField
//   ftMemo, ftOraClob -> TMemoField
// nullptr for ftUnknown, ftCursor, ftTimeStamp and ftFMTBcd, which have no field class.
const component::TClassInfo* DefaultFieldClass(TFieldType type);

// A new field of the class field_class (a field class), without owner, holding columns of
// type. THROWS EDatabaseError when field_class is not a creatable field class or does not
// hold that type.
std::unique_ptr<TField> CreateField(const component::TClassInfo& field_class, TFieldType type);
// A new field of DefaultFieldClass(type). THROWS EDatabaseError for a type without class.
std::unique_ptr<TField> CreateField(TFieldType type);
// A new field of the registered class of that name (RegisterFieldClasses registers the
// framework's). THROWS component::EComponentError for an unknown class, EDatabaseError for
// a class that is not a field class.
std::unique_ptr<TField> CreateField(std::string_view class_name);

// Registers the framework's field classes and TDataSource with the component class
// registry, so that descriptions can create them by name. Safe to call more than once.
void RegisterDataClasses();

}  // namespace platform::data
