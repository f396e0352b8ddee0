/*
 * Implements the test database over libpq. Opening one creates a new database in the shared
 * cluster, then the session functions, the fixture tables and one session row. Statements go
 * through Query, which returns each value as text or null and turns a failure into an exception
 * that carries the SQL.
 */
#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "fixture_schema.h"
#include "pg_test_cluster.h"
#include "test_database.h"

namespace platform::dbserver::bridge::testing {
namespace {

// Type ids that PostgreSQL fixes for its built-in numeric types; libpq-fe.h does not define them.
constexpr unsigned kInt4 = 23, kInt8 = 20, kFloat8 = 701, kNumeric = 1700, kInt2 = 21,
                   kFloat4 = 700;

// Gives the shortest text that reads back as the same double, so that 1.50 becomes 1.5 and equal
// numbers of different SQL types compare equal as text.
std::string NumberText(const char* text) {
  const double value = std::strtod(text, nullptr);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The session functions as the session layer would define them; fixed session ids.
constexpr const char* kSessionFunctions[] = {
    "CREATE SCHEMA bridge",
    "CREATE FUNCTION bridge.ora_sessionid() RETURNS double precision LANGUAGE sql AS 'SELECT "
    "77::float8'",
    "CREATE FUNCTION bridge.mss_spid() RETURNS double precision LANGUAGE sql AS 'SELECT "
    "55::float8'",
    "CREATE FUNCTION bridge.ora_sysdate() RETURNS timestamp(0) LANGUAGE sql "
    "AS 'SELECT date_trunc(''second'', localtimestamp)::timestamp(0)'",
    "CREATE FUNCTION bridge.mss_getdate() RETURNS timestamp(0) LANGUAGE sql "
    "AS 'SELECT date_trunc(''second'', localtimestamp)::timestamp(0)'",
};

class PostgresTestDatabase : public TestDatabase {
 public:
  explicit PostgresTestDatabase(const PgTestCluster& cluster) {
    // Gives fixture1, fixture2 and so on, unique because the cluster belongs to this process
    // alone.
    static std::atomic<int> counter{0};
    const std::string name = "fixture" + std::to_string(++counter);
    {
      // A database has to be created from a connection to another one; initdb always provides
      // "postgres".
      PGconn* admin = PQconnectdb(cluster.ConnectionString("postgres").c_str());
      if (PQstatus(admin) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the connection's message.
        const std::string message = PQerrorMessage(admin);
        PQfinish(admin);
        throw std::runtime_error(message);
      }
      PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
      const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      const std::string message = PQerrorMessage(admin);
      PQclear(result);
      PQfinish(admin);
      if (!ok) throw std::runtime_error(message);
    }
    conn_ = PQconnectdb(cluster.ConnectionString(name).c_str());
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
    Execute("SET client_min_messages = warning");
    // In array order: the bridge schema must exist before the functions in it.
    for (const char* sql : kSessionFunctions) Execute(sql);
    for (const std::string& ddl : FixtureDdl(Engine::kPostgres)) Execute(ddl);
    // AUDSID 77 equals what bridge.ora_sessionid() returns, so a lookup by session id finds this
    // row.
    Execute("INSERT INTO V$SESSION (SID, AUDSID) VALUES (12, 77)");
  }
  ~PostgresTestDatabase() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::kPostgres; }

  void Execute(const std::string& sql) override { Query(sql, {}); }

  std::vector<Row> Query(const std::string& sql, const std::vector<Cell>& params) override {
    std::vector<const char*> values;
    // The pointers borrow from params, which outlives the call; a null pointer is sent as SQL
    // NULL.
    for (const Cell& p : params) values.push_back(p ? p->c_str() : nullptr);
    // PQexecParams accepts one statement per call. Without given types the server infers them, and
    // the last 0 asks for results as text.
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      const std::string message = PQresultErrorMessage(result);
      PQclear(result);
      throw std::runtime_error(message + " in: " + sql);
    }
    std::vector<Row> rows;
    for (int r = 0; r < PQntuples(result); ++r) {
      Row row;
      for (int c = 0; c < PQnfields(result); ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back(std::nullopt);
          continue;
        }
        const unsigned type = PQftype(result, c);
        const char* text = PQgetvalue(result, r, c);
        const bool number = type == kInt2 || type == kInt4 || type == kInt8 || type == kFloat4 ||
                            type == kFloat8 || type == kNumeric;
        row.emplace_back(number ? NumberText(text) : std::string(text));
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

 private:
  PGconn* conn_ = nullptr;
};

}  // namespace

// Null means that no cluster could be started; an error while filling the new database throws
// instead.
std::unique_ptr<TestDatabase> OpenPostgresFixture(std::string* why) {
  PgTestCluster* cluster = PgTestCluster::Get(why);
  if (cluster == nullptr) return nullptr;
  return std::make_unique<PostgresTestDatabase>(*cluster);
}

}  // namespace platform::dbserver::bridge::testing
