// How run-sql prints what a statement returned: its rows as a table under the column names,
// aligned, then the count; or, for a statement without rows, the number of rows written.
// Null prints as NULL; date-times as YYYY-MM-DD HH:MM:SS (milliseconds when there are
// any); texts in UTF-8.
#pragma once

#include <iosfwd>

#include "platform/dbserver/engine/engine.h"

namespace admin {

void PrintResult(const platform::dbserver::Result& result, std::ostream& out);

}  // namespace admin
