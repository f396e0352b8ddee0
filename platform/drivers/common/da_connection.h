// TCustomDAConnection: what the native driver families' connections share: connect data,
// the session with the database stand-in, transactions, pooling, events and the last
// error. TOraSession and TMSConnection add how their product names a server and parses a
// connect string.
//
// CALL PROTOCOL
//   Connect (also Connected := true, and the first statement of a closed connection):
//     BeforeConnect (a handler may still change the connect data); the family checks the
//     connect data; a session is opened (from the pool with Pooling on); tfConnect to the
//     monitors; AfterConnect. A failure goes through Fail (below) and leaves the
//     connection closed, holding no session.
//   Statements of the attached datasets and commands run through RunStatement,
//     DescribeProcedure and CallProcedure: each takes the connection's session and, in
//     DisconnectedMode outside a transaction, gives it back at once (to the pool with
//     Pooling on, else closing it), so a connection that stays "connected" holds a server
//     session only while it works or keeps a transaction.
//   Disconnect: BeforeDisconnect; the attached datasets close; an open transaction rolls
//     back; the session goes (back to the pool with Pooling on); AfterDisconnect.
//   Fail: every database error is recorded as the last error (LastErrorCode,
//     LastErrorMessage), reported to OnError (a handler that sets Fail to false turns the
//     error into a silent data::EAbort) and to the monitors (tfError), and raised as the
//     family's error class.
//
// Options.KeepDesignConnected and LoginPrompt are kept for their users; nothing here has a
// design time or a login dialog.
//
// Owned by its owner component; the datasets and commands attached to it must not outlive
// it (it detaches the ones still attached when it goes). One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/drivers/common/da_error.h"
#include "platform/drivers/common/session_pool.h"
#include "platform/dbserver/product/product_session.h"

namespace platform::drivers {

class TCustomDADataSet;
class TCustomDASQL;

using TDAConnectionErrorEvent = component::TEvent<component::TObject*, EDAError&, bool&>;

struct TDAConnectionOptions {
  virtual ~TDAConnectionOptions() = default;
  bool KeepDesignConnected = true;
  // Give the server session back between statements (outside transactions).
  bool DisconnectedMode = false;
};

struct TPoolingOptions {
  int MaxPoolSize = 100;
  int MinPoolSize = 0;
};

class TCustomDAConnection : public component::TComponent {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  ~TCustomDAConnection() override;

  const std::string& Username() const { return username_; }
  void SetUsername(std::string value) { username_ = std::move(value); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string value) { password_ = std::move(value); }
  const std::string& Server() const { return server_; }
  void SetServer(std::string value) { server_ = std::move(value); }
  // The family's text form of the connect data.
  virtual std::string ConnectString() const = 0;
  virtual void SetConnectString(std::string_view text) = 0;
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool value) { login_prompt_ = value; }

  TDAConnectionOptions& Options() { return *options_; }
  const TDAConnectionOptions& Options() const { return *options_; }
  bool Pooling() const { return pooling_; }
  void SetPooling(bool value) { pooling_ = value; }
  TPoolingOptions& PoolingOptions() { return pooling_options_; }
  const TPoolingOptions& PoolingOptions() const { return pooling_options_; }

  bool Connected() const { return connected_; }
  // THROWS the family's error (see the call protocol) and what the event handlers throw.
  void SetConnected(bool value);
  void Connect() { SetConnected(true); }
  void Disconnect() { SetConnected(false); }

  // THROWS the family's error: not connected and failing to connect, a transaction already
  // open (StartTransaction), none open (Commit, Rollback), or the server refusing.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs a statement without keeping its rows; values go to the parameters of the text by
  // their order of first appearance. Returns the rows the statement wrote.
  // THROWS the family's error.
  std::int64_t ExecSQL(std::string_view text, const std::vector<base::Variant>& values = {});

  // The native number (0 before the first error) and message of the last error.
  int LastErrorCode() const { return last_error_code_; }
  const std::string& LastErrorMessage() const { return last_error_message_; }

  // The datasets (queries, stored procedures) attached to this connection, in order of
  // attachment.
  int DataSetCount() const { return static_cast<int>(datasets_.size()); }
  TCustomDADataSet& DataSets(int index) const;

  const component::TNotifyEvent& BeforeConnect() const { return before_connect_; }
  void SetBeforeConnect(component::TNotifyEvent e) { before_connect_ = std::move(e); }
  const component::TNotifyEvent& AfterConnect() const { return after_connect_; }
  void SetAfterConnect(component::TNotifyEvent e) { after_connect_ = std::move(e); }
  const component::TNotifyEvent& BeforeDisconnect() const { return before_disconnect_; }
  void SetBeforeDisconnect(component::TNotifyEvent e) { before_disconnect_ = std::move(e); }
  const component::TNotifyEvent& AfterDisconnect() const { return after_disconnect_; }
  void SetAfterDisconnect(component::TNotifyEvent e) { after_disconnect_ = std::move(e); }
  const TDAConnectionErrorEvent& OnError() const { return on_error_; }
  void SetOnError(TDAConnectionErrorEvent e) { on_error_ = std::move(e); }

  // --- For the family's statement objects (the call protocol above).
  dbserver::Product GetProduct() const { return product_; }
  // THROWS the family's error; failures name who.
  dbserver::Result RunStatement(component::TComponent& who, std::string_view text,
                                const dbserver::NamedValues& values, bool auto_commit);
  std::vector<dbserver::ProcedureParameter> DescribeProcedure(component::TComponent& who,
                                                              std::string_view name);
  dbserver::NamedValues CallProcedure(component::TComponent& who, std::string_view name,
                                      const dbserver::NamedValues& values, bool auto_commit);
  void Attach(TCustomDADataSet& dataset);
  void Detach(TCustomDADataSet& dataset) noexcept;
  void Attach(TCustomDASQL& command);
  void Detach(TCustomDASQL& command) noexcept;
  // Records, reports and raises a database error (see the call protocol).
  [[noreturn]] void Fail(int error_code, std::string message, component::TComponent* who);

 protected:
  // options: the family's options (a TDAConnectionOptions or a struct derived from it).
  TCustomDAConnection(dbserver::Product product, std::unique_ptr<TDAConnectionOptions> options);

  // Where the session lives, from the connect data; "" when the connect data name none.
  virtual std::string Locator() const = 0;
  // THROWS the family's error when the connect data cannot name a session (no server,
  // a malformed connect string); called after BeforeConnect.
  virtual void CheckConnectData() = 0;
  // The connect data as monitors see them: never with the password.
  virtual std::string TraceConnectText() const = 0;
  // Told of every database error before OnError sees it; nothing in the base class. Must
  // not throw.
  virtual void ErrorReported(int /*error_code*/, const std::string& /*message*/) noexcept {}
  // The family's error class.
  [[noreturn]] virtual void Raise(int error_code, std::string message,
                                  component::TComponent* who) const = 0;

 private:
  dbserver::ConnectOptions SessionOptions() const;
  PoolLimits Limits() const;
  // The session for a statement, opened when the connection holds none. THROWS as Fail.
  dbserver::ProductSession& TakeSession(component::TComponent& who);
  // Gives the session back after a statement when the connection should not keep it.
  void AfterStatement() noexcept;
  // Opens session_ (from the pool with Pooling on). THROWS what the stand-in throws.
  void OpenSession();
  void DropSession() noexcept;
  void DoConnect();
  void DoDisconnect();
  template <typename Step>
  auto Guard(component::TComponent& who, Step&& step);

  dbserver::Product product_;
  std::string username_, password_, server_;
  bool login_prompt_ = false;
  std::unique_ptr<TDAConnectionOptions> options_;
  bool pooling_ = false;
  TPoolingOptions pooling_options_;
  bool connected_ = false;
  // The options the session was opened with: a pooled session goes back under them even
  // when the connect data changed meanwhile.
  dbserver::ConnectOptions session_options_;
  std::unique_ptr<dbserver::ProductSession> session_;
  bool session_pooled_ = false;  // session_ came from the pool and goes back to it
  int last_error_code_ = 0;
  std::string last_error_message_;
  std::vector<TCustomDADataSet*> datasets_;
  std::vector<TCustomDASQL*> commands_;
  component::TNotifyEvent before_connect_, after_connect_, before_disconnect_,
      after_disconnect_;
  TDAConnectionErrorEvent on_error_;
};

}  // namespace platform::drivers
