// TCustomDASQLMonitor: the monitoring facility of the native driver families. A monitor
// reports, through OnSQL, what the connections, queries, commands and stored procedures
// of its family do on the thread that created it: statements prepared and executed,
// errors, connects and transaction steps. A server runs each call on one thread, so a
// monitor created for a call hears that call's statements and no other call's.
//
// What each notification carries:
//   tfQPrepare  sender: the statement object   text: the statement
//   tfQExecute  sender: the statement object   text: the statement, and when it has
//                                              parameters, CR LF and ParamsListing
//   tfError     sender: the EDAError           text: the error's message
//   tfConnect   sender: the connection         text: the connect data, password blanked
//   tfTransact  sender: the connection         text: "Start", "Commit" or "Rollback"
// A new monitor is active and traces tfQExecute, tfError, tfConnect and tfTransact.
//
// Owned by its owner component (or by whoever created it); used on its creating thread.
// Exceptions of the OnSQL handler leave through the operation that was reported.
#pragma once

#include <string>

#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/component/set.h"
#include "platform/data/params.h"
#include "platform/dbserver/product/product.h"

namespace platform::drivers {

enum TDATraceFlag {
  tfQPrepare,
  tfQExecute,
  tfQFetch,
  tfError,
  tfStmt,
  tfConnect,
  tfTransact,
  tfBlob,
  tfService,
  tfMisc,
  tfParams
};
using TDATraceFlags = component::TSet<TDATraceFlag>;

using TOnSQLEvent = component::TEvent<component::TObject*, const std::string&, TDATraceFlag>;

class TCustomDASQLMonitor : public component::TComponent {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  ~TCustomDASQLMonitor() override;

  bool Active() const { return active_; }
  void SetActive(bool value) { active_ = value; }
  TDATraceFlags TraceFlags() const { return trace_flags_; }
  void SetTraceFlags(TDATraceFlags flags) { trace_flags_ = flags; }
  const TOnSQLEvent& OnSQL() const { return on_sql_; }
  // The family whose statements the monitor hears.
  dbserver::Product Family() const { return product_; }
  void SetOnSQL(TOnSQLEvent handler) { on_sql_ = std::move(handler); }

  // One line per parameter, each ":" name "(" data type "," parameter type ")" "=" value
  // (NULL for a null value), lines separated by CR LF; empty without parameters.
  static std::string ParamsListing(const data::TParams& params);

 protected:
  // Hears the statements of the family of that product.
  explicit TCustomDASQLMonitor(dbserver::Product product);

 private:
  dbserver::Product product_;
  bool active_ = true;
  TDATraceFlags trace_flags_{tfQExecute, tfError, tfConnect, tfTransact};
  TOnSQLEvent on_sql_;
};

// Reports to the monitors of that family on the calling thread that trace flag.
// THROWS what their handlers throw.
void NotifyMonitors(dbserver::Product product, component::TObject* sender,
                    const std::string& text, TDATraceFlag flag);
// Whether a monitor of that family on this thread would hear flag (saves composing texts).
bool MonitorsListen(dbserver::Product product, TDATraceFlag flag);

}  // namespace platform::drivers
