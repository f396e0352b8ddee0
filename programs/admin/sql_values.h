// Parameter values of run-sql, given on the command line as NAME[:TYPE]=VALUE:
//   text (the default)  the value as written (UTF-8 on the command line)
//   number              a decimal number, "." as the separator: an integer when it is one
//   date                "YYYY-MM-DD", optionally with " HH:MM[:SS[.fff]]"
//   null                no value; VALUE must be empty
// Oracle takes an empty text for null by itself; SQL Server keeps it as a value.
#pragma once

#include <string>

#include "platform/dbserver/product/product_session.h"

namespace admin {

// THROWS ECommandError naming the parameter when its type or value is not one of the above.
platform::dbserver::NamedValue ParseSqlParam(const std::string& param);

}  // namespace admin
