// A PostgreSQL session. PostgreSQL aborts the whole transaction at the first failed
// statement; the products undo only that statement. So inside a transaction one savepoint,
// grade_statement, always marks the state before the next statement: a failure rolls back
// to it, and before a statement that follows a successful one it is released and set
// again (one round trip, sent only when needed).
#include <string>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/postgresql/backend.h"

namespace platform::dbserver::postgresql {
namespace {

// ISO dates and shortest exact floats are what ReadResult parses. JIT compilation is for
// long analytic queries: the system's short statements cross its cost threshold (the
// vehicle list's correlated sums over thousands of vehicles) and would spend longer
// compiling than running.
constexpr const char* kSessionSettings =
    "SET DateStyle = ISO, YMD; SET extra_float_digits = 1; SET bytea_output = hex; "
    "SET jit = off";

bool Succeeded(const PGresult* r) {
  const ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// libpq reports notices (a rollback with no transaction, ...) on standard error otherwise.
void DiscardNotice(void*, const char*) {}

}  // namespace

PgSession::PgSession(std::string_view uri, const Login& login) {
  const std::string dbname(uri);
  std::vector<const char*> keys{"dbname", "client_encoding", "fallback_application_name"};
  std::vector<const char*> values{dbname.c_str(), "UTF8", "grade"};
  if (!login.user.empty()) {
    keys.push_back("user");
    values.push_back(login.user.c_str());
  }
  if (!login.password.empty()) {
    keys.push_back("password");
    values.push_back(login.password.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1);
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    PgFailure failure = CaptureFailure(conn_, nullptr);
    failure.sqlstate = "08001";  // the client could not establish the connection
    PQfinish(conn_);
    conn_ = nullptr;
    RaisePgError(failure, {}, {});
  }
  PQsetNoticeProcessor(conn_, DiscardNotice, nullptr);
  PgResult r(PQexec(conn_, kSessionSettings));
  if (!Succeeded(r.get())) {
    const PgFailure failure = CaptureFailure(conn_, r.get());
    PQfinish(conn_);
    conn_ = nullptr;
    RaisePgError(failure, {}, {});
  }
}

PgSession::~PgSession() {
  cache_.Clear();
  PQfinish(conn_);
}

void PgSession::FollowTransactionState() {
  const PGTransactionStatusType status = PQtransactionStatus(conn_);
  const bool open = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
  if (open && !in_transaction_) {
    // A transaction begun by a statement text: give it its savepoint as Begin would.
    PgResult r(PQexec(conn_, "SAVEPOINT grade_statement"));
    savepoint_stale_ = false;
  }
  in_transaction_ = open;
}

void PgSession::RenewSavepoint() {
  if (!in_transaction_ || !savepoint_stale_) return;
  PgResult r(PQexec(conn_, "RELEASE SAVEPOINT grade_statement; SAVEPOINT grade_statement"));
  if (!Succeeded(r.get())) Fail(r.get(), {});
  savepoint_stale_ = false;
}

void PgSession::Fail(const PGresult* result, std::string_view sql) {
  const PgFailure failure = CaptureFailure(conn_, result);
  if (in_transaction_ && !failure.connection_bad) {
    PgResult r(PQexec(conn_, "ROLLBACK TO SAVEPOINT grade_statement"));
    savepoint_stale_ = false;
  }
  if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
    // The savepoint could not be restored: the transaction is lost, so end it.
    PgResult r(PQexec(conn_, "ROLLBACK"));
  }
  in_transaction_ = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
  RaisePgError(failure, sql, [this] {
    if (diagnosing_) return std::vector<ConstraintInfo>{};
    diagnosing_ = true;
    try {
      std::vector<ConstraintInfo> constraints = ReadConstraints(*this);
      diagnosing_ = false;
      return constraints;
    } catch (...) {
      diagnosing_ = false;
      throw;
    }
  });
}

PgStatement& PgSession::Prepared(std::string_view sql, const std::vector<base::Variant>& values) {
  if (PgStatement* found = cache_.Find(sql)) return *found;
  auto statement = std::make_unique<PgStatement>();
  statement->name = "grade_" + std::to_string(++next_statement_);
  const std::string utf8 = base::AnsiToUtf8(sql);
  // First without types: every parameter takes the type its place asks for.
  PgResult r(PQprepare(conn_, statement->name.c_str(), utf8.c_str(), 0, nullptr));
  if (!Succeeded(r.get())) {
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (state == nullptr || std::string_view(state) != "42P18") Fail(r.get(), sql);
    // 42P18: a place that asks for no type (SELECT $1): send the values' own types.
    if (in_transaction_) {
      PgResult back(PQexec(conn_, "ROLLBACK TO SAVEPOINT grade_statement"));
    }
    std::vector<Oid> types;
    for (const base::Variant& v : values) types.push_back(TypeOfValue(v));
    r.reset(PQprepare(conn_, statement->name.c_str(), utf8.c_str(), static_cast<int>(types.size()),
                      types.data()));
    if (!Succeeded(r.get())) Fail(r.get(), sql);
  }
  PgResult described(PQdescribePrepared(conn_, statement->name.c_str()));
  if (!Succeeded(described.get())) Fail(described.get(), sql);
  for (int i = 0; i < PQnparams(described.get()); ++i) {
    statement->param_types.push_back(PQparamtype(described.get(), i));
  }
  PgStatement& kept = *statement;
  if (auto dropped = cache_.Insert(std::string(sql), std::move(statement))) {
    PgResult d(PQexec(conn_, ("DEALLOCATE " + dropped->name).c_str()));
  }
  return kept;
}

Result PgSession::Execute(std::string_view sql, const std::vector<base::Variant>& values) {
  RenewSavepoint();
  const PgStatement& statement = Prepared(sql, values);
  if (statement.param_types.size() != values.size()) {
    throw base::EDatabaseError("The statement takes " +
                               std::to_string(statement.param_types.size()) +
                               " parameter values, " + std::to_string(values.size()) + " given");
  }
  const PgParameters parameters(values);
  PgResult r(PQexecPrepared(conn_, statement.name.c_str(), parameters.Count(), parameters.Values(),
                            parameters.Lengths(), parameters.Formats(), 0));
  if (PQresultStatus(r.get()) == PGRES_EMPTY_QUERY) {
    cache_.Erase(sql);
    throw base::EDatabaseError("The statement text holds no statement");
  }
  if (!Succeeded(r.get())) {
    // A statement the server no longer knows, or whose result changed shape with the
    // schema, is prepared afresh next time.
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (state && (std::string_view(state) == "26000" || std::string_view(state) == "0A000")) {
      cache_.Erase(sql);
    }
    Fail(r.get(), sql);
  }
  Result result = ReadResult(r.get());
  savepoint_stale_ = true;
  FollowTransactionState();
  return result;
}

void PgSession::ExecuteScript(std::string_view sql) {
  RenewSavepoint();
  // Several statements in one simple query run as one implicit transaction outside a
  // transaction, and under the savepoint inside one: all or nothing either way.
  PgResult r(PQexec(conn_, base::AnsiToUtf8(sql).c_str()));
  if (!Succeeded(r.get()) && PQresultStatus(r.get()) != PGRES_EMPTY_QUERY) Fail(r.get(), {});
  savepoint_stale_ = true;
  FollowTransactionState();
}

void PgSession::Begin() {
  if (in_transaction_) throw base::EDatabaseError("A transaction is already open");
  PgResult r(PQexec(conn_, "BEGIN; SAVEPOINT grade_statement"));
  if (!Succeeded(r.get())) {
    const PgFailure failure = CaptureFailure(conn_, r.get());
    PgResult back(PQexec(conn_, "ROLLBACK"));
    RaisePgError(failure, {}, {});
  }
  in_transaction_ = true;
  savepoint_stale_ = false;
}

void PgSession::Commit() {
  if (!in_transaction_) throw base::EDatabaseError("No transaction is open");
  PgResult r(PQexec(conn_, "COMMIT"));
  in_transaction_ = false;
  if (!Succeeded(r.get())) {
    const PgFailure failure = CaptureFailure(conn_, r.get());
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PgResult back(PQexec(conn_, "ROLLBACK"));
    RaisePgError(failure, {}, {});
  }
  // COMMIT of a transaction the server had aborted answers ROLLBACK instead of failing.
  if (std::string_view(PQcmdStatus(r.get())) != "COMMIT") {
    PgFailure failure;
    failure.sqlstate = "40000";
    failure.primary = "The transaction was rolled back instead of committed";
    RaisePgError(failure, {}, {});
  }
}

void PgSession::Rollback() {
  if (!in_transaction_) throw base::EDatabaseError("No transaction is open");
  PgResult r(PQexec(conn_, "ROLLBACK"));
  in_transaction_ = false;
  if (!Succeeded(r.get())) RaisePgError(CaptureFailure(conn_, r.get()), {}, {});
}

std::vector<ConstraintInfo> PgSession::ListConstraints() { return ReadConstraints(*this); }

}  // namespace platform::dbserver::postgresql
