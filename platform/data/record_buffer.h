// TRecordBuffer: the values of one row as a dataset and its subclass exchange them.
//
// A record holds one value per column definition, in the order of the dataset's FieldDefs
// (the value of column FieldNo n is element n-1). A value is null (or empty) when the
// column is null, and otherwise of the kind that the column's field class stores:
//
//   ftString, ftFixedChar, ftWideString, ftGuid, ftMemo, ftOraClob        text
//   ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint                  integer
//   ftBoolean                                                             Boolean
//   ftFloat, ftCurrency, ftBCD                                            float
//   ftDate, ftTime, ftDateTime                                            date-time
//   ftBytes, ftVarBytes, ftBlob, ftGraphic and the other binary kinds     bytes
//   ftADT, ftArray, ftReference, ftDataSet                                array (one element
//                                                                         per child column)
//   ftVariant                                                             any
//
// Fields read other kinds through the variant conversions, so a row source that delivers,
// say, an integer for a float column still reads correctly; writing through a field always
// stores the kind above.
#pragma once

#include <vector>

#include "platform/base/variant.h"

namespace platform::data {

using TRecordBuffer = std::vector<base::Variant>;

}  // namespace platform::data
