// TMSSQLMonitor: hears the SQL Server kind's statements on its thread (da_sql_monitor.h).
#pragma once

#include "platform/drivers/common/da_sql_monitor.h"

namespace platform::drivers {

class TMSSQLMonitor : public TCustomDASQLMonitor {
 public:
  TMSSQLMonitor() : TCustomDASQLMonitor(dbserver::Product::kMsSql) {}
};

}  // namespace platform::drivers
