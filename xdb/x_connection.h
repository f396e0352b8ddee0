// The connection of the data-access layer and the base of its statement components.
//
// TXConnection decides, from the settings of the calling thread's connection id, which
// driver family and which SQL dialect are in use (the server type), owns the driver
// connection of that family (TOraSession, TXMSConnection or TADOConnection, named
// "Connection"), passes the connect data on to it and forwards its events. Every
// statement component (TXDataSet: queries, commands, stored procedures, monitors) points
// at one TXConnection, which keeps the list of them and tells each one to rebuild its own
// driver object when the server type changes (SelectServerType).
//
// The rest of the system never touches a driver object directly: it sets properties and
// calls operations of these components only. Drivers' errors propagate unchanged.
//
// LIFECYCLE
//   Created: the server type comes from the settings of the calling thread's connection
//     id; the driver connection exists, unconnected and not yet hooked.
//   Loaded: ApplySettings (the connected flag is false, so nothing connects). The stored
//     ServerType of a description is never applied: the settings decide.
//   Connected := true: ApplySettings first when the driver's BeforeConnect is not hooked
//     yet; then the driver connects, raising BeforeConnect (where the data module assigns
//     ConnectString) and AfterConnect through the hooks.
//   SelectServerType(id) with another kind: the driver connection is rebuilt, unconnected,
//     and every registered dataset rebuilds and attaches its driver object.
//
// Owned by its data module, whose first component it is; it must outlive the datasets
// registered with it (they are not told when it goes). One thread at a time; no locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/data/dataset.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/common/da_connection.h"
#include "platform/drivers/ms/ms_connection.h"
#include "settings/server_type.h"

namespace xdb {

using settings::TXDBType;
using settings::xdtADO_MSSQL;
using settings::xdtADO_Oracle;
using settings::xdtCR_MSSQL;
using settings::xdtCR_Oracle;

class TXConnection;

// The enumeration information of TXDBType for stored properties ("ServerType = xdtCR_Oracle").
const platform::component::TEnumInfo& TXDBTypeEnum();

// The server type that the settings give the connection id (cut to 255 characters; empty:
// the calling thread's id): DBConnType "CORELAB" picks the native kinds, UsedDatabase
// "ORACLE" picks Oracle, both compared exactly. REQUIRES: the process settings are loaded.
TXDBType ServerTypeFromSettings(std::string_view connection_id);

// Whether the type is one of the two native (non-ADO) kinds, and whether it is an Oracle
// kind.
constexpr bool IsNativeKind(TXDBType type) { return type == xdtCR_Oracle || type == xdtCR_MSSQL; }
constexpr bool IsOracleKind(TXDBType type) { return type == xdtCR_Oracle || type == xdtADO_Oracle; }

// The driver's error object handed to OnError: on the native kinds the driver's own error;
// on the ADO kinds one made from the provider's error record (its native number and
// description), naming the ADO connection.
using TDAConnectionErrorEvent = platform::drivers::TDAConnectionErrorEvent;
// Connection, the driver's error record (none after a successful commit), status.
using TCommitCompleteEvent =
    platform::component::TEvent<TXConnection*, const platform::drivers::TADOError*,
                                platform::drivers::TEventStatus&>;

// TXDataSet: the base of the statement components. Its own server type is that of the
// driver object it holds; the three operations below are how the connection drives the
// rebuild. Registered with its Connection (not owned by it).
class TXDataSet : public platform::component::TComponent {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Unregisters from the connection.
  ~TXDataSet() override;

  TXConnection* Connection() const { return connection_; }
  // Nothing when value is the current connection; otherwise unregisters from the old one
  // and registers with value, or, when value is none, releases the driver object.
  // THROWS what the new connection's registration throws (a driver rebuild or attach).
  void SetConnection(TXConnection* value);

  // The server type of the driver object this component holds.
  TXDBType ServerType() const { return server_type_; }

  // Frees the driver object and creates the one for new_type, keeping everything stored
  // in the component itself; nothing while loading.
  virtual void ServerTypeChanged(TXDBType /*new_type*/) {}
  // Frees the driver object.
  virtual void ReleaseDriverObject() {}
  // Attaches the driver object to the connection's driver connection (rebuilding it first
  // when the connection's type differs), pushes the stored properties into it and hooks
  // its events; nothing while loading.
  virtual void ApplyConnection() {}

 protected:
  TXDataSet() = default;
  void SetOwnServerType(TXDBType type) { server_type_ = type; }
  bool IsLoading() const {
    return ComponentState().Contains(platform::component::csLoading);
  }
  // The error of running a component whose Connection was taken away (it has no driver
  // object then): EDatabaseError "<Name>: Connection is not defined".
  [[noreturn]] void RaiseNoDriverObject() const;
  // Forgets a connection that is being destroyed (without calling into it).
  void Notification(platform::component::TComponent* component,
                    platform::component::TOperation operation) override;

 private:
  TXConnection* connection_ = nullptr;  // not owned
  TXDBType server_type_ = xdtCR_Oracle;
};

// TXMSConnection: the driver connection of xdtCR_MSSQL, a TMSConnection that keeps the
// native number and message of the last server error it reported (the error translation
// reads number 547 here for a constraint violation).
class TXMSConnection : public platform::drivers::TMSConnection {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TXMSConnection() = default;

  int ErrorCode() const { return error_code_; }
  const std::string& ErrorMessage() const { return error_message_; }

 protected:
  void ErrorReported(int error_code, const std::string& message) noexcept override;

 private:
  int error_code_ = 0;
  std::string error_message_;
};

class TXConnection : public platform::component::TComponent {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The server type of the calling thread's connection id, and its driver connection.
  TXConnection();
  // Frees the driver connection; the registered datasets are not told.
  ~TXConnection() override;

  // The driver connection: a TOraSession, TXMSConnection or TADOConnection; never null
  // after construction.
  platform::component::TComponent* DriverConnection() const { return driver_; }

  // Asks the driver. REQUIRES nothing; false without a driver connection.
  bool Connected() const;
  // See LIFECYCLE. THROWS the driver's error when connecting fails (the connected flag then
  // holds the value, but reading Connected asks the driver and returns false), and what the
  // event handlers throw.
  void SetConnected(bool value);

  // Reading asks the driver (ConnectString of a native driver, ConnectionString of ADO)
  // and caches the answer.
  std::string ConnectString() const;
  // Ignored while loading; otherwise stored and passed to the driver.
  void SetConnectString(std::string value);
  // The native drivers' user name, server and password; the fields for ADO. Writing
  // passes them to a native driver.
  std::string UserName() const;
  void SetUserName(std::string value);
  std::string Server() const;
  void SetServer(std::string value);
  std::string Password() const;
  void SetPassword(std::string value);
  // The catalogue of xdtCR_MSSQL; the field for the other kinds.
  std::string Database() const;
  void SetDatabase(std::string value);

  TXDBType ServerType() const { return server_type_; }
  // Has no effect: the settings decide the server type (SelectServerType).
  void SetServerType(TXDBType /*value*/) {}

  // Native: the driver's StartTransaction; ADO: BeginTrans. Nothing without a driver.
  // THROWS the driver's error.
  void StartTransaction();
  // Native: the driver's Commit, then OnCommitComplete (this, no error record); ADO:
  // CommitTrans, whose notification raises OnCommitComplete. THROWS the driver's error.
  void Commit();
  // Native: the driver's Rollback; ADO: RollbackTrans. THROWS the driver's error.
  void Rollback();
  bool InTransaction() const;

  // xdtCR_Oracle: the session's last error number and message; xdtCR_MSSQL: those kept by
  // TXMSConnection; ADO: 0 and empty.
  int LastErrorCode() const;
  std::string LastErrorMessage() const;

  // The datasets attached to the driver connection; 0 and none without one.
  int DriverDataSetCount() const;
  // REQUIRES: 0 <= index < DriverDataSetCount(). nullptr without a driver connection.
  platform::data::TDataSet* DriverDataSets(int index) const;

  // Re-derives the server type from the settings of the connection id (empty: the calling
  // thread's). An unchanged type leaves everything as it is; another type rebuilds the
  // driver connection (unconnected) and runs ApplySettings.
  // THROWS what ApplySettings throws.
  void SelectServerType(std::string_view connection_id);

  // Passes the connect data, the pooling settings and the connected flag on to the
  // driver connection, hooks its events, and has every registered dataset rebuild and
  // attach its driver object (an error of one dataset is dropped for that dataset).
  // THROWS what the driver throws while the connected flag is pushed.
  void ApplySettings();

  // Called by TXDataSet only.
  void RegisterDataSet(TXDataSet& dataset);
  void UnregisterDataSet(TXDataSet& dataset) noexcept;
  int RegisteredDataSetCount() const { return static_cast<int>(datasets_.size()); }
  TXDataSet& RegisteredDataSets(int index) const { return *datasets_.at(index); }

  // Runs ApplySettings.
  void Loaded() override;

  const platform::component::TNotifyEvent& AfterConnect() const { return after_connect_; }
  void SetAfterConnect(platform::component::TNotifyEvent e) { after_connect_ = std::move(e); }
  const platform::component::TNotifyEvent& AfterDisconnect() const { return after_disconnect_; }
  void SetAfterDisconnect(platform::component::TNotifyEvent e) {
    after_disconnect_ = std::move(e);
  }
  const platform::component::TNotifyEvent& BeforeConnect() const { return before_connect_; }
  void SetBeforeConnect(platform::component::TNotifyEvent e) { before_connect_ = std::move(e); }
  const platform::component::TNotifyEvent& BeforeDisconnect() const {
    return before_disconnect_;
  }
  void SetBeforeDisconnect(platform::component::TNotifyEvent e) {
    before_disconnect_ = std::move(e);
  }
  const TDAConnectionErrorEvent& OnError() const { return on_error_; }
  void SetOnError(TDAConnectionErrorEvent e) { on_error_ = std::move(e); }
  const TCommitCompleteEvent& OnCommitComplete() const { return on_commit_complete_; }
  void SetOnCommitComplete(TCommitCompleteEvent e) { on_commit_complete_ = std::move(e); }

  // The driver connection as a native one, or as ADO; nullptr when it is of the other kind.
  platform::drivers::TCustomDAConnection* NativeConnection() const;
  platform::drivers::TADOConnection* ADOConnection() const;

 private:
  void CreateDriverConnection();
  void FreeDriverConnection() noexcept;
  void HookDriverEvents();
  bool BeforeConnectHooked() const;
  bool IsLoading() const;

  std::vector<TXDataSet*> datasets_;  // registered, not owned
  platform::component::TComponent* driver_ = nullptr;  // owned through the component tree
  TXDBType server_type_;
  mutable bool connected_ = false;
  mutable std::string connect_string_;
  bool pooling_ = false;
  mutable std::string database_;
  std::int32_t max_pool_size_ = 100;
  std::int32_t min_pool_size_ = 0;
  mutable std::string user_name_;
  mutable std::string server_;
  mutable std::string password_;
  platform::component::TNotifyEvent after_connect_, after_disconnect_, before_connect_,
      before_disconnect_;
  TDAConnectionErrorEvent on_error_;
  TCommitCompleteEvent on_commit_complete_;
};

}  // namespace xdb
