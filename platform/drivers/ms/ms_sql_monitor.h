// TMSSQLMonitor: hears the SQL Server kind's statements on its thread (da_sql_monitor.h).
#pragma once

#include "platform/drivers/common/da_sql_monitor.h"

namespace platform::drivers {

class TMSSQLMonitor : public TCustomDASQLMonitor {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TMSSQLMonitor() : TCustomDASQLMonitor(dbserver::Product::kMsSql) {}
};

}  // namespace platform::drivers
