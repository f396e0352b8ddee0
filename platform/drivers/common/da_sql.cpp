/*
 * Runs a statement for its effect and keeps only the count of affected rows. A change of text
 * clears prepared_ and, with ParamCheck on, rebuilds params_; Execute then prepares if needed,
 * sends text and values through the connection, tells the monitors and raises AfterExecute.
 */
#include "platform/drivers/common/da_sql.h"
#include "platform/component/class_builder.h"

#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/drivers/common/da_values.h"

namespace platform::drivers {

TCustomDASQL::TCustomDASQL() {
  sql_.SetOnChange(component::TNotifyEvent::Handler([this](component::TObject*) { SQLChanged(); }));
}

TCustomDASQL::~TCustomDASQL() {
  // Removes the handler that captures this before sql_ and params_ are destroyed.
  sql_.SetOnChange({});
  if (connection_ != nullptr) connection_->Detach(*this);
}

void TCustomDASQL::SetDAConnection(TCustomDAConnection* connection) {
  if (connection == connection_) return;
  // A prepared state belongs to one connection, so the new one starts without it. Setting the same
  // connection again changes nothing.
  prepared_ = false;
  if (connection_ != nullptr) connection_->Detach(*this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->Attach(*this);
}

TCustomDAConnection& TCustomDASQL::RequireConnection() const {
  if (connection_ == nullptr) {
    throw base::EDatabaseError(Name().empty() ? std::string("Connection is not defined")
                                              : Name() + ": Connection is not defined");
  }
  return *connection_;
}

void TCustomDASQL::SQLChanged() {
  prepared_ = false;
  if (!param_check_) return;
  // The copy holds the old values while ParseSQL replaces the list; names still in the text get
  // theirs back.
  data::TParams old;
  old.Assign(params_);
  params_.ParseSQL(sql_.Text(), true);
  params_.AssignValues(old);
}

void TCustomDASQL::Prepare() {
  TCustomDAConnection& connection = RequireConnection();
  // Repeated calls tell the monitors once per text, until something clears prepared_.
  if (prepared_) return;
  NotifyMonitors(connection.GetProduct(), this, sql_.Text(), tfQPrepare);
  prepared_ = true;
}

void TCustomDASQL::Execute() {
  TCustomDAConnection& connection = RequireConnection();
  Prepare();
  const std::string text = sql_.Text();
  // If RunStatement throws, rows_affected_ keeps its earlier count, and neither tfQExecute nor
  // AfterExecute follows.
  rows_affected_ =
      connection.RunStatement(*this, text, ValuesToSend(params_), auto_commit_).rows_affected;
  if (MonitorsListen(connection.GetProduct(), tfQExecute)) {
    const std::string listing = TCustomDASQLMonitor::ParamsListing(params_);
    NotifyMonitors(connection.GetProduct(), this,
                   text + (listing.empty() ? "" : "\r\n" + listing), tfQExecute);
  }
  if (after_execute_) after_execute_(this, true);
}

const component::TClassInfo& TCustomDASQL::StaticClassInfo() {
  using T = TCustomDASQL;
  static const component::TClassInfo info = component::DefineClass<T, component::TComponent>(
      "TCustomDASQL", [](component::ClassBuilder<T>& c) {
        c.Strings("SQL", [](T& o) -> component::TStrings& { return o.SQL(); },
                  [](T& o, const component::TStrings& v) { o.SetSQL(v); });
        c.Boolean("ParamCheck", &T::ParamCheck, &T::SetParamCheck);
        c.Boolean("AutoCommit", &T::AutoCommit, &T::SetAutoCommit);
        c.Event("AfterExecute", &T::AfterExecute, &T::SetAfterExecute);
      });
  return info;
}

}  // namespace platform::drivers
