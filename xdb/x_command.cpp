/*
 * Runs a statement that returns no rows through one driver command chosen by server type, while
 * the SQL text, parameters and flags are kept here and so outlast any driver object. A change of
 * the text goes to the driver at once through SQLChanged. ServerTypeChanged puts a blank driver
 * command in place of the old one, and ApplyConnection has to follow to attach and refill it.
 * Execute repeats the transfer of text and values, so a value set on a parameter needs no notice
 * of its own.
 */
#include "xdb/x_command.h"

#include <memory>
#include <string>

#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/common/da_sql.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "xdb/param_transfer.h"

namespace xdb {

namespace component = platform::component;
namespace data = platform::data;
namespace drivers = platform::drivers;


const component::TClassInfo& TXCommand::StaticClassInfo() {
  using T = TXCommand;
  static const component::TClassInfo info =
      component::DefineClass<T, TXDataSet>("TXCommand", [](component::ClassBuilder<T>& c) {
        c.Strings("SQL", [](T& o) -> component::TStrings& { return o.SQL(); },
                  [](T& o, const component::TStrings& v) { o.SetSQL(v); });
        c.Boolean("ParamCheck", &T::ParamCheck, &T::SetParamCheck);
        c.Collection("Params", [](T& o) -> component::TCollection& { return o.Params(); });
        c.Event("AfterExecute", &T::AfterExecute, &T::SetAfterExecute);
      });
  return info;
}

TXCommand::TXCommand() {
  sql_.SetOnChange(component::TNotifyEvent([this](component::TObject*) { SQLChanged(); }));
  const TXDBType type = ServerTypeFromSettings("");
  // Recorded before ServerTypeChanged, because that call returns without effect while the
  // component is loading.
  SetOwnServerType(type);
  ServerTypeChanged(type);
}

TXCommand::~TXCommand() {
  // The change hook captures this, so it is removed before the members are torn down.
  sql_.SetOnChange({});
  ReleaseDriverObject();
}

bool TXCommand::ParamCheck() const {
  if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) return native->ParamCheck();
  if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) return ado->ParamCheck();
  return param_check_;
}

void TXCommand::SetParamCheck(bool value) {
  param_check_ = value;
  if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) {
    native->SetParamCheck(value);
  } else if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
    ado->SetParamCheck(value);
  }
}

// Builds a fresh driver command even when the type is unchanged. The type is recorded last: if
// construction throws, command_ stays null, which ApplyConnection takes as a reason to build
// again.
void TXCommand::ServerTypeChanged(TXDBType new_type) {
  if (IsLoading()) return;
  ReleaseDriverObject();
  std::unique_ptr<component::TComponent> created;
  switch (new_type) {
    case xdtCR_Oracle: {
      auto sql = std::make_unique<drivers::TOraSQL>();
      sql->SetAutoCommit(true);
      created = std::move(sql);
      break;
    }
    case xdtCR_MSSQL:
      created = std::make_unique<drivers::TMSSQL>();
      break;
    default:
      created = std::make_unique<drivers::TADOCommand>();
      break;
  }
  created->SetName("Command");
  command_ = &InsertComponent(std::move(created));
  SetOwnServerType(new_type);
}

void TXCommand::ReleaseDriverObject() {
  if (command_ == nullptr) return;
  component::TComponent* command = command_;
  // Cleared before the destruction, so that nothing called meanwhile finds the dying object
  // through command_.
  command_ = nullptr;
  DestroyComponent(*command);
}

// Rebuilds the driver command if the connection has another server type or if there is none,
// attaches it, then refills it from the own fields. Without a Connection only the refill runs, on
// whatever driver command is present.
void TXCommand::ApplyConnection() {
  if (IsLoading()) return;
  if (TXConnection* connection = Connection()) {
    if (connection->ServerType() != ServerType() || command_ == nullptr) {
      ServerTypeChanged(connection->ServerType());
    }
    if (auto* ora = dynamic_cast<drivers::TOraSQL*>(command_)) {
      ora->SetSession(dynamic_cast<drivers::TOraSession*>(connection->DriverConnection()));
    } else if (auto* ms = dynamic_cast<drivers::TMSSQL*>(command_)) {
      ms->SetConnection(dynamic_cast<drivers::TMSConnection*>(connection->DriverConnection()));
    } else if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
      ado->SetConnection(connection->ADOConnection());
    }
  }
  if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
    ado->SetCommandText(sql_.Text());
    ado->Parameters().Assign(params_);
    ado->SetParamCheck(param_check_);
  } else if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) {
    native->SetSQL(sql_);
    native->SetParams(params_);
    native->SetParamCheck(param_check_);
    // The handler is looked up when the event fires, so a later SetAfterExecute takes effect
    // without hooking again.
    native->SetAfterExecute(
        drivers::TAfterExecuteEvent([this](component::TObject* sender, bool result) {
          if (after_execute_) after_execute_(sender, result);
        }));
  }
}

void TXCommand::SQLChanged() {
  if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
    ado->SetCommandText(sql_.Text());
  } else if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) {
    native->SetSQL(sql_);
  }
  // While loading, the own list is left alone: a transfer deletes and appends entries, and the
  // stored ones may not have been read yet.
  if (!IsLoading()) TransferParams();
}

void TXCommand::TransferParams() {
  // Every occurrence of a name takes its value: ADO lists a name once per occurrence, and an
  // occurrence left out would go as null.
  if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
    ado->SetCommandText(sql_.Text());
    TransferParamValues(params_, ado->Parameters(), ServerType());
  } else if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) {
    native->SetSQL(sql_);
    TransferParamValues(params_, native->Params(), ServerType());
  }
}

void TXCommand::Execute() {
  // Does nothing when there is no driver command, so it can precede the null test.
  TransferParams();
  if (command_ == nullptr) {
    // Only a command whose Connection was taken away has no driver command.
    RaiseNoDriverObject();
  }
  if (auto* ado = dynamic_cast<drivers::TADOCommand*>(command_)) {
    ado->Execute();
  } else if (auto* native = dynamic_cast<drivers::TCustomDASQL*>(command_)) {
    if (ServerType() == xdtCR_MSSQL) native->Prepare();
    native->Execute();
  }
}

void TXCommand::Loaded() {
  // The inherited call comes first, because ApplyConnection returns at once while IsLoading still
  // holds.
  TXDataSet::Loaded();
  ApplyConnection();
}

}  // namespace xdb
