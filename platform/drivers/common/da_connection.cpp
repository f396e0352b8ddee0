#include "platform/drivers/common/da_connection.h"
#include "platform/component/class_builder.h"

#include <algorithm>

#include "platform/data/db_errors.h"
#include "platform/data/params.h"
#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/common/da_sql.h"
#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/drivers/common/da_values.h"

namespace platform::drivers {

TCustomDAConnection::TCustomDAConnection(dbserver::Product product,
                                         std::unique_ptr<TDAConnectionOptions> options)
    : product_(product), options_(std::move(options)) {}

TCustomDAConnection::~TCustomDAConnection() {
  for (TCustomDADataSet* d : datasets_) d->ConnectionDestroyed();
  for (TCustomDASQL* c : commands_) c->ConnectionDestroyed();
  DropSession();
}

TCustomDADataSet& TCustomDAConnection::DataSets(int index) const {
  if (index < 0 || index >= DataSetCount()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *datasets_[static_cast<std::size_t>(index)];
}

void TCustomDAConnection::SetConnected(bool value) {
  if (value == connected_) return;
  if (value) {
    DoConnect();
  } else {
    DoDisconnect();
  }
}

dbserver::ConnectOptions TCustomDAConnection::SessionOptions() const {
  dbserver::ConnectOptions o;
  o.product = product_;
  o.locator = Locator();
  o.user = username_;
  o.password = password_;
  return o;
}

PoolLimits TCustomDAConnection::Limits() const {
  return {pooling_options_.MaxPoolSize, pooling_options_.MinPoolSize};
}

void TCustomDAConnection::DoConnect() {
  if (before_connect_) before_connect_(this);
  CheckConnectData();
  session_options_ = SessionOptions();
  try {
    OpenSession();
  } catch (const base::ENativeDatabaseError& e) {
    Fail(e.ErrorCode(), e.Message(), this);
  }
  connected_ = true;
  try {
    if (options_->DisconnectedMode) DropSession();
    NotifyMonitors(product_, this, TraceConnectText(), tfConnect);
    if (after_connect_) after_connect_(this);
  } catch (...) {
    connected_ = false;
    DropSession();
    throw;
  }
}

void TCustomDAConnection::DoDisconnect() {
  if (before_disconnect_) before_disconnect_(this);
  for (TCustomDADataSet* d : std::vector<TCustomDADataSet*>(datasets_)) d->ConnectionClosing();
  for (TCustomDASQL* c : commands_) c->ConnectionClosing();
  DropSession();
  connected_ = false;
  if (after_disconnect_) after_disconnect_(this);
}

void TCustomDAConnection::OpenSession() {
  session_pooled_ = pooling_;
  session_ = session_pooled_ ? SessionPool::Process().Acquire(session_options_, Limits())
                             : dbserver::ConnectProduct(session_options_);
}

void TCustomDAConnection::DropSession() noexcept {
  if (!session_) return;
  if (session_pooled_) {
    SessionPool::Process().Release(session_options_, Limits(), std::move(session_));
  } else {
    session_.reset();  // rolls back what is open
  }
}

void TCustomDAConnection::Fail(int error_code, std::string message, component::TComponent* who) {
  last_error_code_ = error_code;
  last_error_message_ = message;
  ErrorReported(error_code, message);
  EDAError error(error_code, message, who);
  bool fail = true;
  if (on_error_) on_error_(this, error, fail);
  NotifyMonitors(product_, &error, message, tfError);
  if (!fail) throw data::EAbort();
  Raise(error_code, message, who);
  throw error;  // Raise throws the family's class; this keeps the promise if it did not
}

dbserver::ProductSession& TCustomDAConnection::TakeSession(component::TComponent& who) {
  if (!connected_) DoConnect();
  if (!session_) {
    try {
      OpenSession();
    } catch (const base::ENativeDatabaseError& e) {
      Fail(e.ErrorCode(), e.Message(), &who);
    }
  }
  return *session_;
}

void TCustomDAConnection::AfterStatement() noexcept {
  if (options_->DisconnectedMode && session_ && !session_->InTransaction()) DropSession();
}

template <typename Step>
auto TCustomDAConnection::Guard(component::TComponent& who, Step&& step) {
  dbserver::ProductSession& session = TakeSession(who);
  struct GiveBack {
    TCustomDAConnection* connection;
    ~GiveBack() { connection->AfterStatement(); }
  } give_back{this};
  try {
    return step(session);
  } catch (const base::ENativeDatabaseError& e) {
    if (dynamic_cast<const EDAError*>(&e) != nullptr) throw;
    Fail(e.ErrorCode(), e.Message(), &who);
  }
}

void TCustomDAConnection::StartTransaction() {
  Guard(*this, [](dbserver::ProductSession& s) { s.StartTransaction(); });
  NotifyMonitors(product_, this, "Start", tfTransact);
}

void TCustomDAConnection::Commit() {
  if (!session_) Fail(0, "Transaction is not active", this);
  Guard(*this, [](dbserver::ProductSession& s) { s.Commit(); });
  NotifyMonitors(product_, this, "Commit", tfTransact);
}

void TCustomDAConnection::Rollback() {
  if (!session_) Fail(0, "Transaction is not active", this);
  Guard(*this, [](dbserver::ProductSession& s) { s.Rollback(); });
  NotifyMonitors(product_, this, "Rollback", tfTransact);
}

bool TCustomDAConnection::InTransaction() const { return session_ && session_->InTransaction(); }

std::int64_t TCustomDAConnection::ExecSQL(std::string_view text,
                                         const std::vector<base::Variant>& values) {
  data::TParams params;
  params.ParseSQL(text, true);
  for (int i = 0; i < params.Count() && i < static_cast<int>(values.size()); ++i) {
    params[i].SetValue(values[static_cast<std::size_t>(i)]);
  }
  NotifyMonitors(product_, this, std::string(text), tfQPrepare);
  const auto result = RunStatement(*this, text, ValuesToSend(params), true);
  if (MonitorsListen(product_, tfQExecute)) {
    const std::string listing = TCustomDASQLMonitor::ParamsListing(params);
    NotifyMonitors(product_, this, std::string(text) + (listing.empty() ? "" : "\r\n" + listing),
                   tfQExecute);
  }
  return result.rows_affected;
}

dbserver::Result TCustomDAConnection::RunStatement(component::TComponent& who,
                                                   std::string_view text,
                                                   const dbserver::NamedValues& values,
                                                   bool auto_commit) {
  // Without auto-commit a statement opens the transaction that Commit ends.
  if (!auto_commit && !InTransaction()) StartTransaction();
  return Guard(who, [&](dbserver::ProductSession& s) { return s.Execute(text, values); });
}

std::vector<dbserver::ProcedureParameter> TCustomDAConnection::DescribeProcedure(
    component::TComponent& who, std::string_view name) {
  return Guard(who, [&](dbserver::ProductSession& s) { return s.DescribeProcedure(name); });
}

dbserver::NamedValues TCustomDAConnection::CallProcedure(component::TComponent& who,
                                                         std::string_view name,
                                                         const dbserver::NamedValues& values,
                                                         bool auto_commit) {
  if (!auto_commit && !InTransaction()) StartTransaction();
  return Guard(who,
               [&](dbserver::ProductSession& s) { return s.CallProcedure(name, values); });
}

void TCustomDAConnection::Attach(TCustomDADataSet& dataset) {
  if (std::find(datasets_.begin(), datasets_.end(), &dataset) == datasets_.end()) {
    datasets_.push_back(&dataset);
  }
}

void TCustomDAConnection::Detach(TCustomDADataSet& dataset) noexcept {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), &dataset), datasets_.end());
}

void TCustomDAConnection::Attach(TCustomDASQL& command) {
  if (std::find(commands_.begin(), commands_.end(), &command) == commands_.end()) {
    commands_.push_back(&command);
  }
}

void TCustomDAConnection::Detach(TCustomDASQL& command) noexcept {
  commands_.erase(std::remove(commands_.begin(), commands_.end(), &command), commands_.end());
}

const component::TClassInfo& TCustomDAConnection::StaticClassInfo() {
  using T = TCustomDAConnection;
  static const component::TClassInfo info = component::DefineClass<T, component::TComponent>(
      "TCustomDAConnection", [](component::ClassBuilder<T>& c) {
        c.String("ConnectString", [](T& o) { return o.ConnectString(); },
                 [](T& o, const std::string& v) { o.SetConnectString(v); });
        c.String("Username", [](T& o) { return o.Username(); },
                 [](T& o, const std::string& v) { o.SetUsername(v); });
        c.String("Password", [](T& o) { return o.Password(); },
                 [](T& o, const std::string& v) { o.SetPassword(v); });
        c.String("Server", [](T& o) { return o.Server(); },
                 [](T& o, const std::string& v) { o.SetServer(v); });
        c.Boolean("LoginPrompt", &T::LoginPrompt, &T::SetLoginPrompt);
        c.Boolean("Pooling", &T::Pooling, &T::SetPooling);
        c.Event("BeforeConnect", &T::BeforeConnect, &T::SetBeforeConnect);
        c.Event("AfterConnect", &T::AfterConnect, &T::SetAfterConnect);
        c.Event("BeforeDisconnect", &T::BeforeDisconnect, &T::SetBeforeDisconnect);
        c.Event("AfterDisconnect", &T::AfterDisconnect, &T::SetAfterDisconnect);
        c.Event("OnError", &T::OnError, &T::SetOnError);
      });
  return info;
}

}  // namespace platform::drivers
