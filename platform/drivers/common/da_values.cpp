/*
 * Translates between the dataset framework's parameters and field types and those of a product
 * session. On the way in, ValuesToSend filters the parameters by direction and passes each
 * remaining one through ValueToSend. On the way back, the type functions map server enumerations
 * to framework ones, with string and input as the fallbacks. Nothing here keeps state.
 */
#include "platform/drivers/common/da_values.h"

namespace platform::drivers {

// A clear variant is one never assigned; it becomes an explicit null. A value that is null already
// falls through and is returned unchanged.
base::Variant ValueToSend(const data::TParam& param) {
  const base::Variant& value = param.Value();
  if (value.IsClear()) return base::Variant::Null();
  if (value.Kind() == base::VariantKind::kText && value.AsString().empty()) {
    return base::Variant::Null();
  }
  return value;
}

// List order is kept: A (input, 5), B (output), C (input, "") gives A = 5, C = null.
dbserver::NamedValues ValuesToSend(const data::TParams& params) {
  dbserver::NamedValues values;
  for (int i = 0; i < params.Count(); ++i) {
    const data::TParam& p = params[i];
    if (p.ParamType() == data::ptOutput || p.ParamType() == data::ptResult) continue;
    values.push_back({p.Name(), ValueToSend(p)});
  }
  return values;
}

// integers_as_float wins over large, so large matters only when integers stay integers. Text and
// unknown columns leave the switch and become ftString.
data::TFieldType FieldTypeOfColumn(dbserver::ColumnType type, bool integers_as_float,
                                   bool large) {
  switch (type) {
    case dbserver::ColumnType::kInteger:
      if (integers_as_float) return data::ftFloat;
      return large ? data::ftLargeint : data::ftInteger;
    case dbserver::ColumnType::kFloat: return data::ftFloat;
    case dbserver::ColumnType::kDateTime: return data::ftDateTime;
    case dbserver::ColumnType::kBytes: return data::ftBlob;
    case dbserver::ColumnType::kText:
    case dbserver::ColumnType::kUnknown: break;
  }
  return data::ftString;
}

data::TFieldType FieldTypeOfParameter(dbserver::ColumnType type) {
  switch (type) {
    case dbserver::ColumnType::kInteger: return data::ftInteger;
    case dbserver::ColumnType::kFloat: return data::ftFloat;
    case dbserver::ColumnType::kDateTime: return data::ftDateTime;
    case dbserver::ColumnType::kBytes: return data::ftBlob;
    default: return data::ftString;
  }
}

data::TParamType ParamTypeOf(dbserver::ParameterDirection direction) {
  switch (direction) {
    case dbserver::ParameterDirection::kOutput: return data::ptOutput;
    case dbserver::ParameterDirection::kInputOutput: return data::ptInputOutput;
    case dbserver::ParameterDirection::kInput: break;
  }
  return data::ptInput;
}

}  // namespace platform::drivers
