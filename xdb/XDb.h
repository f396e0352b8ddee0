// The data-access layer: driver-independent connection, query, command, stored procedure
// and monitor components, chosen by a server type that the settings give, with field
// proxies for the persistent fields of the queries. XSqlStorage.h holds the dialect
// statement storage.
#pragma once

#include "xdb/x_command.h"
#include "xdb/x_connection.h"
#include "xdb/x_fields.h"
#include "xdb/x_query.h"
#include "xdb/x_sql_monitor.h"
#include "xdb/x_stored_proc.h"

namespace xdb {

// Registers every class of the layer with the class registry, so that data module
// descriptions can create them by name. Idempotent.
void RegisterXDbClasses();

}  // namespace xdb
