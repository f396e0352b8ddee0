#include "xdb/x_sql_monitor.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/ms/ms_sql_monitor.h"
#include "platform/drivers/ora/ora_sql_monitor.h"
#include "settings/connect_string_mask.h"
#include "xdb/x_command.h"
#include "xdb/x_query.h"
#include "xdb/x_stored_proc.h"

namespace xdb {

namespace component = platform::component;
namespace data = platform::data;
namespace drivers = platform::drivers;

using component::TComponent;
using component::TObject;
using drivers::TADOCommand;
using drivers::TADOConnection;
using drivers::TADOError;
using drivers::TConnectErrorEvent;
using drivers::TCustomADODataSet;
using drivers::TEventStatus;
using drivers::TExecuteCompleteEvent;
using drivers::TWillExecuteEvent;

namespace {

constexpr char kLineBreak[] = "\r\n";

// What the handlers installed on an ADO connection share with their monitor. The handlers
// hold it, so it lives as long as any of them: a handler that another party kept (it hooked
// the connection after this monitor and passes notifications on) still finds what this
// monitor replaced, and only passes on once the monitor has let go (monitor null).
struct HookTarget {
  TXSQLMonitor* monitor = nullptr;
  // The last text announced by a will-execute, for a complete that names no command.
  std::string statement_text;
  TWillExecuteEvent previous_will_execute;
  TExecuteCompleteEvent previous_execute_complete;
  TConnectErrorEvent previous_connect_complete;
};

// The statement text as the provider's command object holds it, up to a NUL.
std::string StatementText(const std::string& text) { return text.substr(0, text.find('\0')); }

// The component of a notified command: the stand-alone command itself, or the XDb dataset
// whose internal command it is; null when it is neither (or when there is no command).
TObject* ComponentOfCommand(const TADOConnection& connection, TADOCommand* command) {
  if (command == nullptr) return nullptr;
  for (int i = 0; i < connection.CommandCount(); ++i) {
    if (&connection.Commands(i) == command) return command;
  }
  for (int i = 0; i < connection.DataSetCount(); ++i) {
    TCustomADODataSet& dataset = connection.DataSets(i);
    const bool xdb_dataset = dynamic_cast<TXADOQuery*>(&dataset) != nullptr ||
                             dynamic_cast<TXADOStoredProc*>(&dataset) != nullptr;
    if (xdb_dataset && &dataset.Command() == command) return &dataset;
  }
  return nullptr;
}

std::string ReportText(TObject* component, const std::string& text) {
  return text + kLineBreak + TXSQLMonitor::ParameterListing(component, text);
}

// Each handler reports first and then passes the notification on to the handler it
// replaced (the connection's own OnError forwarding among them). It keeps its shared state
// in a local: an OnSQL handler that frees the monitor also replaces this handler.
TWillExecuteEvent::Handler WillExecuteHandler(const std::shared_ptr<HookTarget>& shared) {
  return [shared](TADOConnection* connection, std::string& text, TEventStatus& status,
                  TADOCommand* command, TCustomADODataSet* dataset) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the closure may go first
    const std::shared_ptr<HookTarget> target = shared;
    const std::string statement =
        StatementText(command != nullptr ? command->ProviderCommandText() : text);
    target->statement_text = statement;
    if (target->monitor != nullptr && target->monitor->OnSQL()) {
      TObject* sender = ComponentOfCommand(*connection, command);
      target->monitor->OnSQL()(sender, ReportText(sender, statement), drivers::tfQPrepare);
    }
    if (target->previous_will_execute) {
      target->previous_will_execute(connection, text, status, command, dataset);
    }
  };
}

TExecuteCompleteEvent::Handler ExecuteCompleteHandler(const std::shared_ptr<HookTarget>& shared) {
  return [shared](TADOConnection* connection, int records_affected, const TADOError* error,
                  TEventStatus& status, TADOCommand* command, TCustomADODataSet* dataset) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the closure may go first
    const std::shared_ptr<HookTarget> target = shared;
    if (target->monitor != nullptr && target->monitor->OnSQL()) {
      TObject* sender = ComponentOfCommand(*connection, command);
      if (status == drivers::esErrorsOccured) {
        target->monitor->OnSQL()(sender, error != nullptr ? error->Description : std::string(),
                                 drivers::tfError);
      } else {
        const std::string statement = command != nullptr
                                          ? StatementText(command->ProviderCommandText())
                                          : target->statement_text;
        target->monitor->OnSQL()(sender, ReportText(sender, statement), drivers::tfQExecute);
      }
    }
    if (target->previous_execute_complete) {
      target->previous_execute_complete(connection, records_affected, error, status, command,
                                        dataset);
    }
  };
}

TConnectErrorEvent::Handler ConnectCompleteHandler(const std::shared_ptr<HookTarget>& shared) {
  return [shared](TADOConnection* connection, const TADOError* error, TEventStatus& status) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the closure may go first
    const std::shared_ptr<HookTarget> target = shared;
    if (target->monitor != nullptr && target->monitor->OnSQL()) {
      if (status == drivers::esErrorsOccured) {
        target->monitor->OnSQL()(connection, error != nullptr ? error->Description : std::string(),
                                 drivers::tfError);
      } else {
        // Traces are written to files: the password never reaches them.
        target->monitor->OnSQL()(
            connection, settings::MaskConnectStringPassword(connection->ConnectionString()),
            drivers::tfConnect);
      }
    }
    if (target->previous_connect_complete) {
      target->previous_connect_complete(connection, error, status);
    }
  };
}

// The label of a stored procedure parameter's type, 10 characters.
const char* ParamTypeLabel(data::TParamType type) {
  switch (type) {
    case data::ptInput:
      return " (Input)  ";
    case data::ptOutput:
      return " (OutPut) ";
    case data::ptInputOutput:
      return " (In/Out) ";
    case data::ptResult:
      return " (Return) ";
    default:
      return " (Unknown)";
  }
}

// The event name that marks the handlers of one hook, so that letting go restores only the
// notifications that still hold them. The ADO connection publishes none of these events, so
// the name is never written anywhere.
std::string NewHookTag() {
  static std::atomic<unsigned long long> next{0};
  return "TXSQLMonitor.Hook" + std::to_string(++next);
}

}  // namespace

struct TXSQLMonitor::ADOHook {
  TADOConnection* connection = nullptr;  // not owned; forgotten when it is destroyed
  std::string tag;
  std::shared_ptr<HookTarget> target;
};

const component::TClassInfo& TXSQLMonitor::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXSQLMonitor, TXDataSet>(
      "TXSQLMonitor", [](component::ClassBuilder<TXSQLMonitor>& c) {
        c.Event("OnSQL", &TXSQLMonitor::OnSQL, &TXSQLMonitor::SetOnSQL);
      });
  return info;
}

TXSQLMonitor::TXSQLMonitor() {
  const TXDBType type = ServerTypeFromSettings("");
  SetOwnServerType(type);
  ServerTypeChanged(type);
}

TXSQLMonitor::~TXSQLMonitor() {
  // Before anything else goes: the ADO connection outlives this monitor and must not keep
  // handlers that call into it.
  UnhookADO();
  FreeDriverMonitor();
}

void TXSQLMonitor::FreeDriverMonitor() noexcept {
  if (driver_monitor_ == nullptr) return;
  drivers::TCustomDASQLMonitor* monitor = driver_monitor_;
  driver_monitor_ = nullptr;
  DestroyComponent(*monitor);
}

void TXSQLMonitor::ServerTypeChanged(TXDBType new_type) {
  if (IsLoading()) return;
  FreeDriverMonitor();
  std::unique_ptr<drivers::TCustomDASQLMonitor> created;
  if (new_type == xdtCR_Oracle) {
    created = std::make_unique<drivers::TOraSQLMonitor>();
  } else if (new_type == xdtCR_MSSQL) {
    created = std::make_unique<drivers::TMSSQLMonitor>();
  }
  SetOwnServerType(new_type);
  if (created == nullptr) return;  // the ADO kinds report through the connection's hooks
  // Left active with the driver's default trace flags.
  created->SetOnSQL(
      TOnSQLEvent([this](TObject* sender, const std::string& text, TDATraceFlag flag) {
        if (on_sql_) on_sql_(sender, text, flag);
      }));
  created->SetName("SQLMonitor");
  driver_monitor_ = &InsertComponent(std::move(created));
}

void TXSQLMonitor::ReleaseDriverObject() {
  FreeDriverMonitor();
  UnhookADO();
}

void TXSQLMonitor::ApplyConnection() {
  if (IsLoading() || Connection() == nullptr) return;
  TXConnection& connection = *Connection();
  if (connection.ServerType() != ServerType()) ServerTypeChanged(connection.ServerType());
  if (TADOConnection* ado = connection.ADOConnection()) {
    HookADO(*ado);
  } else {
    UnhookADO();
  }
}

void TXSQLMonitor::Loaded() {
  TXDataSet::Loaded();
  ApplyConnection();
}

void TXSQLMonitor::HookADO(TADOConnection& connection) {
  if (ado_hook_ != nullptr && ado_hook_->connection != &connection) UnhookADO();
  if (ado_hook_ == nullptr) {
    auto hook = std::make_unique<ADOHook>();
    hook->connection = &connection;
    hook->tag = NewHookTag();
    hook->target = std::make_shared<HookTarget>();
    hook->target->monitor = this;
    FreeNotification(connection);
    ado_hook_ = std::move(hook);
  }
  // An event that already holds this hook's handler keeps it: chaining the handler to
  // itself would loop. One that another party took over since is hooked again.
  ADOHook& hook = *ado_hook_;
  HookTarget& target = *hook.target;
  if (connection.OnWillExecute().MethodName() != hook.tag) {
    target.previous_will_execute = connection.OnWillExecute();
    connection.SetOnWillExecute(TWillExecuteEvent(WillExecuteHandler(hook.target), hook.tag));
  }
  if (connection.OnExecuteComplete().MethodName() != hook.tag) {
    target.previous_execute_complete = connection.OnExecuteComplete();
    connection.SetOnExecuteComplete(
        TExecuteCompleteEvent(ExecuteCompleteHandler(hook.target), hook.tag));
  }
  if (connection.OnConnectComplete().MethodName() != hook.tag) {
    target.previous_connect_complete = connection.OnConnectComplete();
    connection.SetOnConnectComplete(
        TConnectErrorEvent(ConnectCompleteHandler(hook.target), hook.tag));
  }
}

void TXSQLMonitor::UnhookADO() noexcept {
  if (ado_hook_ == nullptr) return;
  const std::unique_ptr<ADOHook> hook = std::move(ado_hook_);
  HookTarget& target = *hook->target;
  target.monitor = nullptr;
  TADOConnection& connection = *hook->connection;
  if (connection.OnWillExecute().MethodName() == hook->tag) {
    connection.SetOnWillExecute(std::move(target.previous_will_execute));
  }
  if (connection.OnExecuteComplete().MethodName() == hook->tag) {
    connection.SetOnExecuteComplete(std::move(target.previous_execute_complete));
  }
  if (connection.OnConnectComplete().MethodName() == hook->tag) {
    connection.SetOnConnectComplete(std::move(target.previous_connect_complete));
  }
  RemoveFreeNotification(connection);
}

void TXSQLMonitor::Notification(TComponent* component, component::TOperation operation) {
  if (operation == component::opRemove && component != nullptr && ado_hook_ != nullptr &&
      component == ado_hook_->connection) {
    // Its events go with it; nothing to restore.
    ado_hook_->target->monitor = nullptr;
    ado_hook_.reset();
  }
  TXDataSet::Notification(component, operation);
}

std::string TXSQLMonitor::ParameterListing(const TObject* component, std::string_view text) {
  if (component == nullptr) return {};
  const data::TParams* params = nullptr;
  bool procedure = false;
  if (const auto* query = dynamic_cast<const TXADOQuery*>(component)) {
    if (const auto* owner = dynamic_cast<const TXQuery*>(query->Owner())) {
      params = &owner->Params();
    }
  } else if (const auto* proc = dynamic_cast<const TXADOStoredProc*>(component)) {
    if (const auto* owner = dynamic_cast<const TXStoredProc*>(proc->Owner())) {
      params = &owner->Params();
      procedure = true;
    }
  } else if (const auto* command = dynamic_cast<const TADOCommand*>(component)) {
    if (const auto* owner = dynamic_cast<const TXCommand*>(command->Owner())) {
      params = &owner->Params();
    }
  }
  if (params == nullptr || params->Count() == 0) return {};
  // A statement's parameters reach the provider as "?" markers, so a text without one has
  // none to list. A procedure call names only the procedure: its parameters travel beside
  // the text.
  if (!procedure && text.find('?') == std::string_view::npos) return {};

  std::string listing = "Parametros: \r\n";
  for (int i = 0; i < params->Count(); ++i) {
    const data::TParam& param = (*params)[i];
    listing += "   No.: ";
    listing += std::to_string(i);
    if (procedure) listing += ParamTypeLabel(param.ParamType());
    listing += " - Nome: ";
    listing += param.Name();
    listing += " - Valor: ";
    listing += param.IsNull() ? std::string("NULL") : param.AsString();
    listing += kLineBreak;
  }
  return listing;
}

}  // namespace xdb
