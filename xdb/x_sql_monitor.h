// TXSQLMonitor: reports through OnSQL the statements that the driver of its connection
// prepares and executes, their errors and the connects, for the trace of a call.
//
// On the native kinds it owns the driver's monitor (TOraSQLMonitor or TMSSQLMonitor, named
// "SQLMonitor", active with the driver's default trace flags) and passes on what that
// reports. On the ADO kinds, which have no such facility, it listens to the ADO connection's
// will-execute, execute-complete and connect-complete notifications and composes the texts
// itself: the statement text (cut at a NUL), CR LF and a listing of the parameters of the
// XDb component that runs it (ParameterListing); the error description on failure
// (tfError); the connection string with its password blanked on connect (tfConnect).
//
// The monitor reads no settings; whether tracing is wanted is its user's decision. Errors of
// the OnSQL handler are not caught: they leave through the notification that was reported.
//
// ADO HOOKS. The three handlers pass each notification on to the handler they replaced (so
// the connection's own OnError forwarding keeps working while a monitor listens). When the
// monitor lets go of the connection (destroyed, given another connection or none), the
// notifications that still hold its handlers get back what they held before; a handler
// that another party kept by hooking after it only passes on from then on. A hosting layer
// creates one monitor per call, so a freed monitor must leave nothing behind that calls it.
//
// Owned by whoever created it (with or without owner); registered with (not owning) its
// Connection. Runs on the thread that runs the statements.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/drivers/common/da_sql_monitor.h"
#include "xdb/x_connection.h"

namespace xdb {

using platform::drivers::TDATraceFlag;
using platform::drivers::TOnSQLEvent;

class TXSQLMonitor : public TXDataSet {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TXSQLMonitor();
  ~TXSQLMonitor() override;

  // The driver monitor of a native kind; nullptr on the ADO kinds.
  platform::drivers::TCustomDASQLMonitor* DriverMonitor() const { return driver_monitor_; }

  const TOnSQLEvent& OnSQL() const { return on_sql_; }
  void SetOnSQL(TOnSQLEvent e) { on_sql_ = std::move(e); }

  // The listing of the parameters of the XDb owner of an ADO driver object (a TXADOQuery's
  // TXQuery, a TADOCommand's TXCommand, a TXADOStoredProc's TXStoredProc) for a statement
  // text: "Parametros: \r\n" and one line per parameter,
  //   "   No.: " N [type label] " - Nome: " name " - Valor: " value (or NULL) CR LF,
  // the type label (" (Input)  ", " (OutPut) ", ...) for procedure parameters only. Empty
  // when component is null, of another class, without parameters, or (except for a
  // procedure, whose call text names no parameters) when text has no "?" marker.
  static std::string ParameterListing(const platform::component::TObject* component,
                                      std::string_view text);

  void ServerTypeChanged(TXDBType new_type) override;
  // Frees the driver monitor and lets go of the ADO connection's notifications.
  void ReleaseDriverObject() override;
  void ApplyConnection() override;
  void Loaded() override;

 protected:
  // Forgets a hooked ADO connection that is being destroyed.
  void Notification(platform::component::TComponent* component,
                    platform::component::TOperation operation) override;

 private:
  struct ADOHook;

  void FreeDriverMonitor() noexcept;
  void HookADO(platform::drivers::TADOConnection& connection);
  void UnhookADO() noexcept;

  platform::drivers::TCustomDASQLMonitor* driver_monitor_ = nullptr;  // owned through the tree
  TOnSQLEvent on_sql_;
  // The ADO connection whose notifications this monitor holds, and what they held before;
  // null when none is hooked.
  std::unique_ptr<ADOHook> ado_hook_;
};

}  // namespace xdb
