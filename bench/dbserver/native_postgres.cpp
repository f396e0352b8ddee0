/*
 * Runs one statement straight through libpq and reads every non-null value of the result. Opening
 * connects and prepares the text once under a fixed name; each run then sends only parameter
 * values, and the whole result has arrived before the first row is read. Errors end in one helper
 * that frees the result and throws.
 */
#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>

#include "bench/dbserver/native_runner.h"

namespace bench {
namespace {

class PostgresRunner : public NativeRunner {
 public:
  PostgresRunner(const std::string& uri, const std::string& sql)
      : sql_(sql), conn_(PQconnectdb(uri.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) Fail(nullptr);
    // The same session settings as the engine layer's sessions.
    Check(PQexec(conn_, "SET jit = off"), PGRES_COMMAND_OK);
    // With no parameter types given, the server infers them from the text.
    Check(PQprepare(conn_, "vehicle_list", sql.c_str(), 0, nullptr), PGRES_COMMAND_OK);
  }
  ~PostgresRunner() override { PQfinish(conn_); }

  std::size_t Run(const std::vector<NativeValue>& values) override {
    std::vector<const char*> texts;
    // The pointers borrow from values, which outlives the call; a null pointer is sent as SQL
    // NULL.
    for (const NativeValue& v : values) texts.push_back(v ? v->c_str() : nullptr);
    PGresult* result = PQexecPrepared(conn_, "vehicle_list", static_cast<int>(texts.size()),
                                      texts.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) Fail(result);
    const int rows = PQntuples(result);
    std::size_t touched = 0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0, n = PQnfields(result); c < n; ++c) {
        // Results come as text, so each value is parsed: "0001" gives 1 and adds one, "ABC" gives
        // 0 and adds nothing.
        if (!PQgetisnull(result, r, c))
          touched += std::strtod(PQgetvalue(result, r, c), nullptr) != 0;
      }
    }
    PQclear(result);
    sink_ += touched;
    return static_cast<std::size_t>(rows);
  }

  std::vector<std::string> Plan(const std::vector<NativeValue>& values) override {
    std::vector<const char*> texts;
    for (const NativeValue& v : values) texts.push_back(v ? v->c_str() : nullptr);
    // EXPLAIN goes out as a statement of its own, with the same parameters; each result row holds
    // one plan line.
    PGresult* result =
        PQexecParams(conn_, ("EXPLAIN " + sql_).c_str(), static_cast<int>(texts.size()), nullptr,
                     texts.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) Fail(result);
    std::vector<std::string> lines;
    for (int r = 0; r < PQntuples(result); ++r) lines.emplace_back(PQgetvalue(result, r, 0));
    PQclear(result);
    return lines;
  }

 private:
  void Check(PGresult* result, ExecStatusType expected) {
    if (PQresultStatus(result) != expected) Fail(result);
    PQclear(result);
  }
  // The result may be null, since PQclear ignores that.
  [[noreturn]] void Fail(PGresult* result) {
    const std::string message = PQerrorMessage(conn_);
    PQclear(result);
    throw std::runtime_error("PostgreSQL: " + message);
  }

  std::string sql_;
  PGconn* conn_;
  std::size_t sink_ = 0;
};

}  // namespace

std::unique_ptr<NativeRunner> OpenNativePostgres(const std::string& uri, const std::string& sql) {
  return std::make_unique<PostgresRunner>(uri, sql);
}

}  // namespace bench
