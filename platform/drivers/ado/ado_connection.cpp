/*
 * Runs statements over one provider session and raises the connection's events around them.
 * Statements come in through Run, with parameter values, or Execute, without; both check that the
 * session is open and then go through Notified, which calls the handlers and records failures in
 * errors_. The connection counts as open while provider_ is set, and transaction_level_ is 0 or 1
 * and returns to 0 on closing. Attached commands and datasets are held as plain pointers, so the
 * destructor has to cut their links back to the connection.
 */
#include "platform/drivers/ado/ado_connection.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/ado/provider.h"
#include "settings/read_once_values.h"

namespace platform::drivers {
namespace {

// This layer's own cache of SqlMonitor, apart from the hosting layer's.
settings::ReadOnceValues& MonitorSettings() {
  static settings::ReadOnceValues values;
  return values;
}

// The error records of a failure; one made of its message when the provider raised a
// plain database error (a misuse it refused before reaching the server).
std::vector<TADOError> RecordsOf(const base::EDatabaseError& e) {
  if (const auto* ado = dynamic_cast<const EADOError*>(&e)) return ado->Errors();
  return {TADOError{e.Message(), {}, 0}};
}

}  // namespace

const component::TClassInfo& TADOConnection::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TADOConnection, component::TComponent>(
          "TADOConnection", [](component::ClassBuilder<TADOConnection>& c) {
            c.String("ConnectionString", &TADOConnection::ConnectionString,
                     &TADOConnection::SetConnectionString);
            c.Boolean("LoginPrompt", &TADOConnection::LoginPrompt, &TADOConnection::SetLoginPrompt);
          });
  return info;
}

TADOConnection::TADOConnection() = default;

TADOConnection::~TADOConnection() {
  // Commands and datasets that outlive the connection are left without one.
  for (TADOCommand* c : commands_) c->connection_ = nullptr;
  // ForgetConnection must not call Detach, which would change the list being walked.
  for (TCustomADODataSet* d : datasets_) d->ForgetConnection();
  provider_.reset();
}

void TADOConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (!value) {
    if (before_disconnect_) before_disconnect_(this);
    Disconnect();
    if (after_disconnect_) after_disconnect_(this);
    return;
  }
  if (before_connect_) before_connect_(this);
  try {
    provider_ = ado_provider::OpenProvider(connection_string_);
  } catch (const base::EDatabaseError& e) {
    // provider_ was not assigned, so the connection is still closed when the handler runs, and
    // AfterConnect is not raised.
    errors_ = RecordsOf(e);
    TEventStatus status = esErrorsOccured;
    // A copy, because a handler that runs into another failure on this connection replaces errors_
    // while it still holds the pointer.
    const TADOError error = errors_.front();
    if (on_connect_complete_) on_connect_complete_(this, &error, status);
    throw;
  }
  TEventStatus status = esOK;
  if (on_connect_complete_) on_connect_complete_(this, nullptr, status);
  if (after_connect_) after_connect_(this);
}

void TADOConnection::Disconnect() {
  // Datasets close while the provider still exists; they stay in the list for the next connect.
  for (TCustomADODataSet* d : datasets_) d->Close();
  transaction_level_ = 0;
  provider_.reset();  // rolls back an open transaction
}

ado_provider::Provider& TADOConnection::Session() {
  if (provider_ == nullptr)
    throw EADOError("Operation is not allowed when the connection is closed");
  return *provider_;
}

int TADOConnection::BeginTrans() {
  ado_provider::Provider& session = Session();
  if (transaction_level_ > 0) throw EADOError("The provider does not support nested transactions");
  try {
    session.Begin();
  } catch (const base::EDatabaseError& e) {
    errors_ = RecordsOf(e);
    throw;
  }
  return transaction_level_ = 1;
}

void TADOConnection::CommitTrans() {
  ado_provider::Provider& session = Session();
  if (transaction_level_ == 0) throw EADOError("No transaction is active");
  try {
    session.Commit();
  } catch (const base::EDatabaseError& e) {
    // The provider rolled back what it could not commit.
    transaction_level_ = 0;
    errors_ = RecordsOf(e);
    TEventStatus status = esErrorsOccured;
    const TADOError error = errors_.front();
    if (on_commit_complete_) on_commit_complete_(this, &error, status);
    throw;
  }
  // Cleared before the handler runs, which thus sees InTransaction false and may begin the next
  // transaction.
  transaction_level_ = 0;
  TEventStatus status = esOK;
  if (on_commit_complete_) on_commit_complete_(this, nullptr, status);
}

void TADOConnection::RollbackTrans() {
  ado_provider::Provider& session = Session();
  if (transaction_level_ == 0) throw EADOError("No transaction is active");
  // Cleared before the call, so even after a failed rollback no transaction counts as open and
  // BeginTrans is possible again.
  transaction_level_ = 0;
  try {
    session.Rollback();
  } catch (const base::EDatabaseError& e) {
    errors_ = RecordsOf(e);
    throw;
  }
}

ado_provider::Rows TADOConnection::Notified(
    TADOCommand* command, TCustomADODataSet* dataset, std::string text,
    const std::function<ado_provider::Rows(const std::string&)>& run) {
  TEventStatus status = esOK;
  if (on_will_execute_) on_will_execute_(this, text, status, command, dataset);
  // A cancelled statement leaves before the try block: OnExecuteComplete is not raised and errors_
  // keeps its earlier records. Other status values set by the handler do not stop the statement.
  if (status == esCancel) throw EADOError("Operation has been cancelled by the user");
  try {
    ado_provider::Rows result = run(text);
    status = esOK;
    if (on_execute_complete_) {
      on_execute_complete_(this, static_cast<int>(result.rows_affected), nullptr, status, command,
                           dataset);
    }
    return result;
  } catch (const base::EDatabaseError& e) {
    errors_ = RecordsOf(e);
    status = esErrorsOccured;
    const TADOError error = errors_.front();
    if (on_execute_complete_) on_execute_complete_(this, 0, &error, status, command, dataset);
    throw;
  }
}

ado_provider::Rows TADOConnection::Run(TADOCommand* command, TCustomADODataSet* dataset,
                                       std::string_view named_text, std::string marked_text,
                                       const std::vector<base::Variant>& values) {
  ado_provider::Provider& session = Session();
  // Kept for the comparison below, since marked_text is moved away. If "ID = :ID" was shown to the
  // handler as "ID = ?" and comes back unchanged, the provider gets the ":ID" form; a changed text
  // goes to it as the handler left it, with the same values.
  const std::string original = marked_text;
  return Notified(command, dataset, std::move(marked_text), [&](const std::string& text) {
    // A handler that rewrote the statement has its own text run, as written.
    return session.Execute(text == original ? named_text : std::string_view(text), values);
  });
}

TADOCommand* TADOConnection::CommandOfStatement(std::string_view text) const {
  if (MonitorSettings().GetSqlMonitor() <= 0) return nullptr;
  for (TADOCommand* c : commands_) {
    // Compared with the "?" form: with ParamCheck on, a command written as "delete from T where ID
    // = :ID" is found by "DELETE FROM T WHERE ID = ?", not by its own text.
    if (base::SameText(c->ProviderCommandText(), text)) return c;
  }
  for (TCustomADODataSet* d : datasets_) {
    if (base::SameText(d->Command().ProviderCommandText(), text)) return &d->Command();
  }
  return nullptr;
}

int TADOConnection::Execute(std::string_view command_text) {
  ado_provider::Provider& session = Session();
  // Found by the text as passed in, before a handler can change it. The command is only named to
  // the handlers; its parameter values are not used.
  TADOCommand* command = CommandOfStatement(command_text);
  TCustomADODataSet* dataset = command != nullptr ? command->DataSet() : nullptr;
  const ado_provider::Rows rows =
      Notified(command, dataset, std::string(command_text),
               [&](const std::string& text) { return session.Execute(text, {}); });
  return static_cast<int>(rows.rows_affected);
}

TADOCommand& TADOConnection::Commands(int index) const {
  // With two commands attached, 0 and 1 are valid, while -1 and 2 throw.
  if (index < 0 || index >= CommandCount()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *commands_[static_cast<std::size_t>(index)];
}

TCustomADODataSet& TADOConnection::DataSets(int index) const {
  if (index < 0 || index >= DataSetCount()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *datasets_[static_cast<std::size_t>(index)];
}

// Does not look for duplicates; TADOCommand::SetConnection prevents them by ignoring the same
// connection and detaching from the old one first.
void TADOConnection::Attach(TADOCommand& command) { commands_.push_back(&command); }
void TADOConnection::Detach(TADOCommand& command) { std::erase(commands_, &command); }
void TADOConnection::Attach(TCustomADODataSet& dataset) { datasets_.push_back(&dataset); }
void TADOConnection::Detach(TCustomADODataSet& dataset) { std::erase(datasets_, &dataset); }

}  // namespace platform::drivers
