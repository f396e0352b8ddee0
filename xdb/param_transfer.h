// How a parameter's data type and value reach a driver parameter, shared by the query, the
// command and the stored procedure transfers. Conversion never fails outward: a value the
// driver parameter's type cannot hold becomes null, as does every value without text.
#pragma once

#include <utility>

#include "platform/base/variant.h"
#include "platform/data/db_types.h"
#include "platform/data/params.h"
#include "platform/drivers/ado/ado_parameters.h"
#include "settings/server_type.h"

namespace xdb {

// The data type a driver parameter takes from a parameter of data type `type` on a driver of
// the server type: ftGraphic travels as ftBlob on the native Oracle kind.
platform::data::TFieldType DriverDataType(platform::data::TFieldType type,
                                          settings::TXDBType server_type);

// The value a driver parameter of data type `driver_type` receives for `value`: null for a
// null or empty value; a blob unchanged; otherwise the value converted to the kind of the
// data type (text, 32-bit integer, Boolean, double, date-time; unchanged for ftVariant and
// for types without a rule), or null when the conversion fails. A result whose text is
// empty is null too, so an empty string always reaches the database as null.
platform::base::Variant DriverValue(const platform::base::Variant& value,
                                    platform::data::TFieldType driver_type) noexcept;

// Gives a driver parameter (a native TParam or an ADO TParameter) the DriverValue of value
// for its data type: cleared to null, or set.
template <typename DriverParam>
void GiveDriverValue(const platform::base::Variant& value, DriverParam& driver_param) {
  platform::base::Variant converted = DriverValue(value, driver_param.DataType());
  if (converted.IsClear()) {
    driver_param.Clear();
  } else {
    driver_param.SetValue(std::move(converted));
  }
}

// The values of a statement's own parameter list given to its driver's: every driver
// parameter named as an entry of params (ignoring case; ADO lists a name once per
// occurrence) takes that entry's data type (a native driver always, ADO only a known one)
// and DriverValue, and becomes an input (native: bound); an entry the driver lacks is
// deleted from params, and a driver parameter params lacks is appended to it, without value.
void TransferParamValues(platform::data::TParams& params, platform::data::TParams& driver,
                         settings::TXDBType server_type);
void TransferParamValues(platform::data::TParams& params, platform::drivers::TParameters& driver,
                         settings::TXDBType server_type);

}  // namespace xdb
