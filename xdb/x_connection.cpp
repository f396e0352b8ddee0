/*
 * Keeps one driver connection that fits the server type, and keeps the registered datasets in step
 * with it. The type decides which object CreateDriverConnection builds; ApplySettings then pushes
 * the connect data, pooling and connected state into it, hooks its events and has the datasets
 * rebuild their own driver objects. Connect data is held in fields as well as in the driver:
 * getters refresh the field from a driver that has the property, so the value is at hand for the
 * next driver. Datasets enter and leave the list through TXDataSet::SetConnection and their
 * destructor.
 */
#include "xdb/x_connection.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/ora/ora_session.h"
#include "settings/Srv_Registro.h"

namespace xdb {

namespace component = platform::component;
namespace drivers = platform::drivers;

using component::TComponent;
using component::TNotifyEvent;
using component::TObject;

const component::TEnumInfo& TXDBTypeEnum() {
  static const component::TEnumInfo info(
      "TXDBType", {std::pair{"xdtCR_Oracle", xdtCR_Oracle}, std::pair{"xdtCR_MSSQL", xdtCR_MSSQL},
                   std::pair{"xdtADO_Oracle", xdtADO_Oracle},
                   std::pair{"xdtADO_MSSQL", xdtADO_MSSQL}});
  return info;
}

// Only the first 255 characters of the id count: an id of 300 characters is cut to 255, a shorter
// or empty one goes on as it is.
TXDBType ServerTypeFromSettings(std::string_view connection_id) {
  const std::string_view id = connection_id.substr(0, 255);
  return settings::ServerTypeFromValues(settings::GetDBConnType(), settings::GetUsedDatabase(id));
}

// --- TXDataSet

const component::TClassInfo& TXDataSet::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXDataSet, TComponent>(
      "TXDataSet", [](component::ClassBuilder<TXDataSet>& c) {
        c.Component("Connection", &TXDataSet::Connection, &TXDataSet::SetConnection);
      });
  return info;
}

// Leaves the connection's list while the object still exists; otherwise the walk in ApplySettings
// would call a destroyed dataset. If the connection went first, Notification has already set
// connection_ to null and there is nothing to undo.
TXDataSet::~TXDataSet() {
  if (connection_ != nullptr) {
    connection_->UnregisterDataSet(*this);
    RemoveFreeNotification(*connection_);
  }
}

void TXDataSet::SetConnection(TXConnection* value) {
  if (value == connection_) return;
  if (connection_ != nullptr) {
    connection_->UnregisterDataSet(*this);
    RemoveFreeNotification(*connection_);
  }
  // Assigned before RegisterDataSet, which may call ApplyConnection at once, and that reads
  // Connection().
  connection_ = value;
  if (value != nullptr) {
    FreeNotification(*value);
    value->RegisterDataSet(*this);
  } else {
    // Without a connection the driver object goes too. A move straight to another connection does
    // not pass here; RegisterDataSet has the object rebuilt instead, unless that connection is
    // still loading.
    ReleaseDriverObject();
  }
}

// The component's name leads the message when it has one: a component named Query1 gives "Query1:
// Connection is not defined", an unnamed one the bare text.
void TXDataSet::RaiseNoDriverObject() const {
  throw platform::base::EDatabaseError(Name().empty() ? std::string("Connection is not defined")
                                                      : Name() + ": Connection is not defined");
}

void TXDataSet::Notification(TComponent* component, component::TOperation operation) {
  // A connection going first has already lost its driver connection (which detached our
  // driver object): only the reference is left to drop.
  if (operation == component::opRemove && component != nullptr && component == connection_) {
    connection_ = nullptr;
  }
  TComponent::Notification(component, operation);
}

// --- TXMSConnection

const component::TClassInfo& TXMSConnection::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TXMSConnection, drivers::TMSConnection>(
          "TXMSConnection", [](component::ClassBuilder<TXMSConnection>&) {});
  return info;
}

// The number is stored before the text is copied, because the copy may throw and no exception may
// leave this method.
void TXMSConnection::ErrorReported(int error_code, const std::string& message) noexcept {
  error_code_ = error_code;
  try {
    error_message_ = message;
  } catch (const std::exception&) {
    error_message_.clear();  // out of memory: the number alone still tells the kind
  }
}

// --- TXConnection

const component::TClassInfo& TXConnection::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXConnection, TComponent>(
      "TXConnection", [](component::ClassBuilder<TXConnection>& c) {
        // Published for code and tools; a description never stores the first six (the
        // connect data come from the settings at run time).
        c.Boolean("Connected", &TXConnection::Connected, &TXConnection::SetConnected);
        c.String("ConnectString", &TXConnection::ConnectString, &TXConnection::SetConnectString);
        c.String("Password", &TXConnection::Password, &TXConnection::SetPassword);
        c.String("Server", &TXConnection::Server, &TXConnection::SetServer);
        c.String("UserName", &TXConnection::UserName, &TXConnection::SetUserName);
        c.String("Database", &TXConnection::Database, &TXConnection::SetDatabase);
        c.Enumeration("ServerType", TXDBTypeEnum(), &TXConnection::ServerType,
                      &TXConnection::SetServerType);
        c.Event("AfterConnect", &TXConnection::AfterConnect, &TXConnection::SetAfterConnect);
        c.Event("AfterDisconnect", &TXConnection::AfterDisconnect,
                &TXConnection::SetAfterDisconnect);
        c.Event("BeforeConnect", &TXConnection::BeforeConnect, &TXConnection::SetBeforeConnect);
        c.Event("BeforeDisconnect", &TXConnection::BeforeDisconnect,
                &TXConnection::SetBeforeDisconnect);
        c.Event("OnError", &TXConnection::OnError, &TXConnection::SetOnError);
        c.Event("OnCommitComplete", &TXConnection::OnCommitComplete,
                &TXConnection::SetOnCommitComplete);
      });
  return info;
}

// Only the bare driver connection is made here. Connect data, pooling and event hooks reach it
// later through ApplySettings, at the latest when SetConnected finds no hook.
TXConnection::TXConnection() : server_type_(ServerTypeFromSettings("")) {
  CreateDriverConnection();
}

TXConnection::~TXConnection() { FreeDriverConnection(); }

drivers::TCustomDAConnection* TXConnection::NativeConnection() const {
  return dynamic_cast<drivers::TCustomDAConnection*>(driver_);
}

drivers::TADOConnection* TXConnection::ADOConnection() const {
  return dynamic_cast<drivers::TADOConnection*>(driver_);
}

// Replaces the driver connection by a new one for server_type_. The component tree owns the object
// and driver_ merely points to it, so it is released through FreeDriverConnection and not deleted
// directly.
void TXConnection::CreateDriverConnection() {
  FreeDriverConnection();
  std::unique_ptr<TComponent> created;
  switch (server_type_) {
    case xdtCR_Oracle: {
      auto session = std::make_unique<drivers::TOraSession>();
      session->Options().KeepDesignConnected = false;
      session->SetLoginPrompt(false);
      created = std::move(session);
      break;
    }
    case xdtCR_MSSQL: {
      auto connection = std::make_unique<TXMSConnection>();
      connection->Options().KeepDesignConnected = false;
      connection->SetLoginPrompt(false);
      created = std::move(connection);
      break;
    }
    default: {
      auto connection = std::make_unique<drivers::TADOConnection>();
      connection->SetLoginPrompt(false);
      created = std::move(connection);
      break;
    }
  }
  created->SetName("Connection");
  driver_ = &InsertComponent(std::move(created));
}

void TXConnection::FreeDriverConnection() noexcept {
  if (driver_ == nullptr) return;
  TComponent* driver = driver_;
  // Cleared before the destruction, so that a call arriving meanwhile, such as ADOConnection(),
  // gets null and not the dying object.
  driver_ = nullptr;
  DestroyComponent(*driver);
}

// Serves SetConnected as the sign that ApplySettings has already run for this driver object:
// HookDriverEvents sets BeforeConnect, and a newly created driver connection has none yet.
bool TXConnection::BeforeConnectHooked() const {
  if (auto* native = NativeConnection()) return static_cast<bool>(native->BeforeConnect());
  if (auto* ado = ADOConnection()) return static_cast<bool>(ado->BeforeConnect());
  return false;
}

// Reading also refreshes connected_, which ApplySettings later pushes back to the driver. Without
// a driver the answer is false, but the remembered flag stays as it was.
bool TXConnection::Connected() const {
  if (auto* native = NativeConnection()) {
    connected_ = native->Connected();
  } else if (auto* ado = ADOConnection()) {
    connected_ = ado->Connected();
  } else {
    return false;
  }
  return connected_;
}

void TXConnection::SetConnected(bool value) {
  // Runs before connected_ takes the new value, so ApplySettings pushes the old state. With
  // connected_ false and value true, the driver first gets its data and hooks while unconnected,
  // and the SetConnected(true) below then connects with BeforeConnect already hooked.
  if (driver_ != nullptr && !BeforeConnectHooked()) ApplySettings();
  connected_ = value;
  // While loading the value is only remembered; Loaded hands it to the driver through
  // ApplySettings.
  if (driver_ == nullptr || IsLoading()) return;
  if (auto* native = NativeConnection()) {
    native->SetConnected(value);
  } else if (auto* ado = ADOConnection()) {
    ado->SetConnected(value);
  }
}

bool TXConnection::IsLoading() const {
  return ComponentState().Contains(component::csLoading);
}

std::string TXConnection::ConnectString() const {
  if (auto* native = NativeConnection()) {
    connect_string_ = native->ConnectString();
  } else if (auto* ado = ADOConnection()) {
    connect_string_ = ado->ConnectionString();
  }
  return connect_string_;
}

void TXConnection::SetConnectString(std::string value) {
  // A text arriving while loading is dropped, unlike the user name, server, password and database,
  // whose setters store the value even then.
  if (IsLoading()) return;
  connect_string_ = std::move(value);
  if (auto* native = NativeConnection()) {
    native->SetConnectString(connect_string_);
  } else if (auto* ado = ADOConnection()) {
    ado->SetConnectionString(connect_string_);
  }
}

// A native driver is asked and the field updated from it. For the ADO kinds the field alone holds
// the name, as ApplySettings gives them no more than the connect string. Server and Password work
// the same way.
std::string TXConnection::UserName() const {
  if (auto* native = NativeConnection()) user_name_ = native->Username();
  return user_name_;
}

void TXConnection::SetUserName(std::string value) {
  user_name_ = std::move(value);
  if (auto* native = NativeConnection()) native->SetUsername(user_name_);
}

std::string TXConnection::Server() const {
  if (auto* native = NativeConnection()) server_ = native->Server();
  return server_;
}

void TXConnection::SetServer(std::string value) {
  server_ = std::move(value);
  if (auto* native = NativeConnection()) native->SetServer(server_);
}

std::string TXConnection::Password() const {
  if (auto* native = NativeConnection()) password_ = native->Password();
  return password_;
}

void TXConnection::SetPassword(std::string value) {
  password_ = std::move(value);
  if (auto* native = NativeConnection()) native->SetPassword(password_);
}

// Only the xdtCR_MSSQL driver is given a database; for the other kinds the value is remembered and
// returned without reaching the driver.
std::string TXConnection::Database() const {
  if (auto* ms = dynamic_cast<TXMSConnection*>(driver_)) database_ = ms->Database();
  return database_;
}

void TXConnection::SetDatabase(std::string value) {
  database_ = std::move(value);
  if (auto* ms = dynamic_cast<TXMSConnection*>(driver_)) ms->SetDatabase(database_);
}

void TXConnection::StartTransaction() {
  if (auto* native = NativeConnection()) {
    native->StartTransaction();
  } else if (auto* ado = ADOConnection()) {
    ado->BeginTrans();
  }
}

void TXConnection::Commit() {
  if (auto* native = NativeConnection()) {
    native->Commit();
    // Raised here for the native kinds, with no error object and status esOK, and only if the
    // driver's Commit returned without throwing. The ADO kinds raise the same event through the
    // hook set in HookDriverEvents, so raising it here for them would double it.
    if (on_commit_complete_) {
      drivers::TEventStatus status = drivers::esOK;
      on_commit_complete_(this, nullptr, status);
    }
  } else if (auto* ado = ADOConnection()) {
    ado->CommitTrans();
  }
}

void TXConnection::Rollback() {
  if (auto* native = NativeConnection()) {
    native->Rollback();
  } else if (auto* ado = ADOConnection()) {
    ado->RollbackTrans();
  }
}

bool TXConnection::InTransaction() const {
  if (auto* native = NativeConnection()) return native->InTransaction();
  // ADO reports a level, not a flag: 1 and 2 both mean an open transaction, 0 means none.
  if (auto* ado = ADOConnection()) return ado->TransactionLevel() > 0;
  return false;
}

// The xdtCR_MSSQL kind answers from its TXMSConnection, xdtCR_Oracle from the driver itself. The
// ADO kinds give 0 whatever happened, so for them 0 does not mean that the last call succeeded.
// LastErrorMessage chooses its source the same way.
int TXConnection::LastErrorCode() const {
  if (auto* ms = dynamic_cast<TXMSConnection*>(driver_)) return ms->ErrorCode();
  if (server_type_ == xdtCR_Oracle) {
    if (auto* native = NativeConnection()) return native->LastErrorCode();
  }
  return 0;
}

std::string TXConnection::LastErrorMessage() const {
  if (auto* ms = dynamic_cast<TXMSConnection*>(driver_)) return ms->ErrorMessage();
  if (server_type_ == xdtCR_Oracle) {
    if (auto* native = NativeConnection()) return native->LastErrorMessage();
  }
  return {};
}

int TXConnection::DriverDataSetCount() const {
  if (auto* native = NativeConnection()) return native->DataSetCount();
  if (auto* ado = ADOConnection()) return ado->DataSetCount();
  return 0;
}

// The index is passed on without a check here, so callers keep it between 0 and
// DriverDataSetCount() - 1. Null is returned only when there is no driver connection.
platform::data::TDataSet* TXConnection::DriverDataSets(int index) const {
  if (auto* native = NativeConnection()) return &native->DataSets(index);
  if (auto* ado = ADOConnection()) return &ado->DataSets(index);
  return nullptr;
}

void TXConnection::SelectServerType(std::string_view connection_id) {
  const TXDBType type = ServerTypeFromSettings(connection_id);
  // With the type unchanged, an open connection stays open and no dataset is rebuilt.
  if (type == server_type_) return;
  server_type_ = type;
  // The new driver connection starts unconnected; pushing a connected flag left from the old
  // one would connect it before its BeforeConnect is hooked, without connect data.
  connected_ = false;
  CreateDriverConnection();
  ApplySettings();
}

// Brings the driver connection and the datasets in line with the fields. The order matters:
// connect data and pooling come before the connected state, so that connecting uses them, and the
// datasets come last, so that they attach to a connection already set up. If connecting throws,
// the hooks and the datasets are not reached.
void TXConnection::ApplySettings() {
  if (driver_ == nullptr) return;
  drivers::TCustomDAConnection* native = NativeConnection();
  drivers::TADOConnection* ado = ADOConnection();

  // The casts below are unchecked and hold only while driver_ was built for the current
  // server_type_. That is why SelectServerType creates the new driver connection before it calls
  // this method.
  switch (server_type_) {
    case xdtCR_Oracle: {
      auto& session = static_cast<drivers::TOraSession&>(*native);
      session.SetConnectString(connect_string_);
      session.Options().EnableIntegers = false;  // numeric columns as floating point
      break;
    }
    case xdtCR_MSSQL: {
      auto& ms = static_cast<TXMSConnection&>(*native);
      ms.SetDatabase(database_);
      // Only a text containing "Provider=" counts as a connect string for this kind. Another one,
      // such as "Data Source=x", is emptied in the field as well, which leaves the database set
      // above and the user name, server and password set below.
      if (connect_string_.find("Provider=") == std::string::npos) connect_string_.clear();
      ms.SetConnectString(connect_string_);
      break;
    }
    default:
      ado->SetConnectionString(connect_string_);
      break;
  }

  pooling_ = settings::GetPooling();
  max_pool_size_ = settings::GetMaxPoolSize();
  min_pool_size_ = settings::GetMinPoolSize();

  if (native != nullptr) {
    native->SetPooling(pooling_);
    // A pooled connection gives its server session back between statements.
    native->Options().DisconnectedMode = pooling_;
    native->PoolingOptions().MaxPoolSize = max_pool_size_;
    native->PoolingOptions().MinPoolSize = min_pool_size_;
    native->SetUsername(user_name_);
    native->SetServer(server_);
    native->SetPassword(password_);
    native->SetConnected(connected_);
  } else {
    ado->SetConnected(connected_);
  }

  HookDriverEvents();

  // By index: a dataset's rebuild must not invalidate the walk if it unregisters another.
  for (std::size_t i = 0; i < datasets_.size(); ++i) {
    TXDataSet* dataset = datasets_[i];
    try {
      // This call comes first because it may put a blank driver object in place, as TXCommand
      // does; ApplyConnection then attaches and fills it.
      dataset->ServerTypeChanged(server_type_);
      dataset->ApplyConnection();
    } catch (const std::exception&) {
      // One dataset that cannot follow must not keep the others on the old driver.
    }
  }
}

void TXConnection::HookDriverEvents() {
  // Takes a pointer to the event member and not a copy of the handler. The member is read each
  // time the event fires, so a handler assigned or removed later takes effect without hooking
  // again.
  auto forward = [this](const TNotifyEvent TXConnection::*event) {
    return TNotifyEvent([this, event](TObject* sender) {
      if (this->*event) (this->*event)(sender);
    });
  };
  if (auto* native = NativeConnection()) {
    native->SetAfterConnect(forward(&TXConnection::after_connect_));
    native->SetAfterDisconnect(forward(&TXConnection::after_disconnect_));
    native->SetBeforeConnect(forward(&TXConnection::before_connect_));
    native->SetBeforeDisconnect(forward(&TXConnection::before_disconnect_));
    native->SetOnError(
        TDAConnectionErrorEvent([this](TObject* sender, drivers::EDAError& error, bool& fail) {
          if (on_error_) on_error_(sender, error, fail);
        }));
  } else if (auto* ado = ADOConnection()) {
    ado->SetAfterConnect(forward(&TXConnection::after_connect_));
    ado->SetAfterDisconnect(forward(&TXConnection::after_disconnect_));
    ado->SetBeforeConnect(forward(&TXConnection::before_connect_));
    ado->SetBeforeDisconnect(forward(&TXConnection::before_disconnect_));
    ado->SetOnExecuteComplete(drivers::TExecuteCompleteEvent(
        [this](drivers::TADOConnection* connection, int, const drivers::TADOError* error,
               drivers::TEventStatus&, drivers::TADOCommand*, drivers::TCustomADODataSet*) {
          if (error == nullptr || !on_error_) return;
          // This object lives only for the duration of the call, so a handler has to copy whatever
          // it wants to keep. What the handler writes into fail is not read afterwards.
          drivers::EDAError driver_error(error->NativeError, error->Description, connection);
          bool fail = true;  // the ADO kind raises the error anyway
          on_error_(this, driver_error, fail);
        }));
    ado->SetOnCommitTransComplete(drivers::TConnectErrorEvent(
        [this](drivers::TADOConnection*, const drivers::TADOError* error,
               drivers::TEventStatus& status) {
          if (on_commit_complete_) on_commit_complete_(this, error, status);
        }));
  }
}

void TXConnection::RegisterDataSet(TXDataSet& dataset) {
  datasets_.push_back(&dataset);
  // A connection that is still loading only lists the dataset; ApplySettings, called from Loaded,
  // has its driver object built then.
  if (driver_ != nullptr && !IsLoading()) {
    dataset.ServerTypeChanged(server_type_);
    dataset.ApplyConnection();
  }
}

void TXConnection::UnregisterDataSet(TXDataSet& dataset) noexcept {
  // Once the connection is being destroyed, its list is about to go as a whole, so single entries
  // are no longer removed.
  if (ComponentState().Contains(component::csDestroying)) return;
  std::erase(datasets_, &dataset);
}

void TXConnection::Loaded() {
  // Comes before ApplySettings, which hands over the connected state remembered by SetConnected
  // during loading.
  TComponent::Loaded();
  ApplySettings();
}

}  // namespace xdb
