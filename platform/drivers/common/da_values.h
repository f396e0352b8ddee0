// How values cross between the dataset framework and a product session: parameter values
// going in, column types coming back.
#pragma once

#include "platform/data/db_types.h"
#include "platform/data/params.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/procedure_table.h"
#include "platform/dbserver/product/product_session.h"

namespace platform::drivers {

// The value a parameter sends: null for a null or unassigned parameter and for an empty
// text, which the system always means as "no value"; otherwise the parameter's value.
base::Variant ValueToSend(const data::TParam& param);

// The named values of the parameters that send a value (every parameter but ptOutput and
// ptResult ones).
dbserver::NamedValues ValuesToSend(const data::TParams& params);

// The field type of a column. integers_as_float: integer columns arrive as ftFloat (the
// Oracle kind without EnableIntegers); large: the column holds a value beyond 32 bits.
data::TFieldType FieldTypeOfColumn(dbserver::ColumnType type, bool integers_as_float,
                                   bool large);

// The data type and parameter type of a described procedure parameter.
data::TFieldType FieldTypeOfParameter(dbserver::ColumnType type);
data::TParamType ParamTypeOf(dbserver::ParameterDirection direction);

}  // namespace platform::drivers
