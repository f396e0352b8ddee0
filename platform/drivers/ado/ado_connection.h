// TADOConnection: a connection of the ADO kind. Its ConnectionString names the provider
// (connection_string.h): the Oracle or SQL Server stand-in, or ODBC.
//
// Owns the provider session while connected. Commands and datasets attach themselves by
// their Connection property and detach when destroyed; a connection destroyed first
// leaves them without a connection. Used by one thread at a time.
//
// NOTIFICATIONS. Every statement of the connection, its commands and its datasets raises
// OnWillExecute before it runs (the handler may change the text) and OnExecuteComplete
// after it ran or failed (status esErrorsOccured and the error record on failure, and the
// error then leaves the operation). Opening raises BeforeConnect (the handler may still
// change ConnectionString), then OnConnectComplete (with the error record when it failed)
// and AfterConnect; CommitTrans raises OnCommitTransComplete.
//
// CALL MONITORING. When the process's SqlMonitor level (read once from the settings
// store, into this layer's own cache) is above 0, a statement run through Execute names a
// command to OnWillExecute: the first attached stand-alone command whose command text
// equals the statement ignoring case, else the first attached dataset whose internal
// command has such a text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/drivers/ado/ado_error.h"

namespace platform::drivers {

namespace ado_provider {
class Provider;
struct Rows;
}  // namespace ado_provider

class TADOConnection;
class TADOCommand;
class TCustomADODataSet;

enum TEventStatus : std::uint8_t { esOK, esErrorsOccured, esCantDeny, esCancel, esUnwantedEvent };

// Sender, the statement text (changeable), status (esCancel stops the statement), the
// command object that runs it (or none) and the dataset it opens (or none).
using TWillExecuteEvent = component::TEvent<TADOConnection*, std::string&, TEventStatus&,
                                            TADOCommand*, TCustomADODataSet*>;
// Sender, rows affected, the error record (none on success), status, command, dataset.
using TExecuteCompleteEvent = component::TEvent<TADOConnection*, int, const TADOError*,
                                                TEventStatus&, TADOCommand*, TCustomADODataSet*>;
// Sender, the error record (none on success), status.
using TConnectErrorEvent = component::TEvent<TADOConnection*, const TADOError*, TEventStatus&>;

class TADOConnection : public component::TComponent {
 public:
  TADOConnection();
  ~TADOConnection() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& ConnectionString() const { return connection_string_; }
  // Takes effect at the next open.
  void SetConnectionString(std::string value) { connection_string_ = std::move(value); }
  // Kept for the data modules that set it; this connection never prompts.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool value) { login_prompt_ = value; }

  bool Connected() const { return provider_ != nullptr; }
  // THROWS EADOError (or the provider's error) when the session cannot be opened; the
  // connection then stays closed. Closing never throws; an open transaction is rolled back.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Returns the new transaction level (1). THROWS EADOError when closed or when a
  // transaction is already open (the providers have one level).
  int BeginTrans();
  // THROWS EADOError when there is no transaction or the provider refuses.
  void CommitTrans();
  void RollbackTrans();
  int TransactionLevel() const { return transaction_level_; }
  bool InTransaction() const { return transaction_level_ > 0; }

  // Runs one statement without parameters and discards its rows; returns the rows it
  // wrote. THROWS EADOError when closed or when the provider refuses the statement.
  int Execute(std::string_view command_text);

  // The attached commands that no dataset owns, and the attached datasets, in the order
  // they attached.
  int CommandCount() const { return static_cast<int>(commands_.size()); }
  TADOCommand& Commands(int index) const;
  int DataSetCount() const { return static_cast<int>(datasets_.size()); }
  TCustomADODataSet& DataSets(int index) const;

  // The error records of the last failure (empty before one).
  const std::vector<TADOError>& Errors() const { return errors_; }

  const component::TNotifyEvent& BeforeConnect() const { return before_connect_; }
  void SetBeforeConnect(component::TNotifyEvent e) { before_connect_ = std::move(e); }
  const component::TNotifyEvent& AfterConnect() const { return after_connect_; }
  void SetAfterConnect(component::TNotifyEvent e) { after_connect_ = std::move(e); }
  const component::TNotifyEvent& BeforeDisconnect() const { return before_disconnect_; }
  void SetBeforeDisconnect(component::TNotifyEvent e) { before_disconnect_ = std::move(e); }
  const component::TNotifyEvent& AfterDisconnect() const { return after_disconnect_; }
  void SetAfterDisconnect(component::TNotifyEvent e) { after_disconnect_ = std::move(e); }
  const TWillExecuteEvent& OnWillExecute() const { return on_will_execute_; }
  void SetOnWillExecute(TWillExecuteEvent e) { on_will_execute_ = std::move(e); }
  const TExecuteCompleteEvent& OnExecuteComplete() const { return on_execute_complete_; }
  void SetOnExecuteComplete(TExecuteCompleteEvent e) { on_execute_complete_ = std::move(e); }
  const TConnectErrorEvent& OnConnectComplete() const { return on_connect_complete_; }
  void SetOnConnectComplete(TConnectErrorEvent e) { on_connect_complete_ = std::move(e); }
  const TConnectErrorEvent& OnCommitTransComplete() const { return on_commit_complete_; }
  void SetOnCommitTransComplete(TConnectErrorEvent e) { on_commit_complete_ = std::move(e); }

 private:
  friend class TADOCommand;
  friend class TCustomADODataSet;
  friend class TADOStoredProc;
  friend class TADOQuery;

  void Attach(TADOCommand& command);
  void Detach(TADOCommand& command);
  void Attach(TCustomADODataSet& dataset);
  void Detach(TCustomADODataSet& dataset);

  // Runs a statement written with ":NAME" markers, one value per marker, between the two
  // notifications; `marked_text` is the same text with "?" markers, as handlers see it.
  ado_provider::Rows Run(TADOCommand* command, TCustomADODataSet* dataset,
                         std::string_view named_text, std::string marked_text,
                         const std::vector<base::Variant>& values);
  // Runs f between the notifications for the statement `text`.
  ado_provider::Rows Notified(TADOCommand* command, TCustomADODataSet* dataset, std::string text,
                              const std::function<ado_provider::Rows(const std::string&)>& run);
  ado_provider::Provider& Session();
  // The command a statement run without one belongs to, under call monitoring.
  TADOCommand* CommandOfStatement(std::string_view text) const;
  void Disconnect();

  std::string connection_string_;
  bool login_prompt_ = false;
  std::unique_ptr<ado_provider::Provider> provider_;
  int transaction_level_ = 0;
  std::vector<TADOError> errors_;
  std::vector<TADOCommand*> commands_;        // not owned
  std::vector<TCustomADODataSet*> datasets_;  // not owned
  component::TNotifyEvent before_connect_;
  component::TNotifyEvent after_connect_;
  component::TNotifyEvent before_disconnect_;
  component::TNotifyEvent after_disconnect_;
  TWillExecuteEvent on_will_execute_;
  TExecuteCompleteEvent on_execute_complete_;
  TConnectErrorEvent on_connect_complete_;
  TConnectErrorEvent on_commit_complete_;
};

}  // namespace platform::drivers
