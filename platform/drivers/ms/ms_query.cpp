/*
 * Supplies what the SQL Server statement classes add to their common bases: the call text of a
 * stored procedure and the class descriptions. Each description names its parent class, and the
 * three statement classes publish Connection there under their own type. Running statements and
 * handling parameters stay with the bases.
 */
#include "platform/drivers/ms/ms_query.h"
#include "platform/component/class_builder.h"
#include "platform/drivers/ms/ms_sql_monitor.h"

namespace platform::drivers {

// Each parameter name follows a colon, with its "@" kept as part of the name. A procedure P
// without parameters gives "{CALL P()}".
std::string TMSStoredProc::CallText(const std::string& name,
                                    const data::TParams& params) const {
  std::string text = "{CALL " + name + "(";
  for (int i = 0; i < params.Count(); ++i) {
    text += (i > 0 ? ", :" : ":") + params[i].Name();
  }
  return text + ")}";
}

const component::TClassInfo& TMSQuery::StaticClassInfo() {
  // The local static is built on the first call and shared afterwards; the language makes that
  // initialisation thread-safe.
  static const component::TClassInfo info = component::DefineClass<TMSQuery, TCustomDADataSet>(
      "TMSQuery", [](component::ClassBuilder<TMSQuery>& c) {
        c.Component("Connection", &TMSQuery::Connection, &TMSQuery::SetConnection);
      });
  return info;
}

const component::TClassInfo& TMSSQL::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMSSQL, TCustomDASQL>(
      "TMSSQL", [](component::ClassBuilder<TMSSQL>& c) {
        c.Component("Connection", &TMSSQL::Connection, &TMSSQL::SetConnection);
      });
  return info;
}

const component::TClassInfo& TMSStoredProc::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMSStoredProc, TCustomDAStoredProc>(
      "TMSStoredProc", [](component::ClassBuilder<TMSStoredProc>& c) {
        c.Component("Connection", &TMSStoredProc::Connection, &TMSStoredProc::SetConnection);
      });
  return info;
}

// The builder is left empty because the monitor publishes nothing beyond what its parent class
// describes.
const component::TClassInfo& TMSSQLMonitor::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMSSQLMonitor, TCustomDASQLMonitor>(
      "TMSSQLMonitor", [](component::ClassBuilder<TMSSQLMonitor>&) {});
  return info;
}

}  // namespace platform::drivers
