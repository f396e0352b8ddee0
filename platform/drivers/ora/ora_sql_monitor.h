// TOraSQLMonitor: hears the Oracle kind's statements on its thread (da_sql_monitor.h).
#pragma once

#include "platform/drivers/common/da_sql_monitor.h"

namespace platform::drivers {

class TOraSQLMonitor : public TCustomDASQLMonitor {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TOraSQLMonitor() : TCustomDASQLMonitor(dbserver::Product::kOracle) {}
};

}  // namespace platform::drivers
