// A fresh database with the schema of db/ for one test, on SQLite (a file in a private
// directory) or on the test process's throwaway PostgreSQL server.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/schema.h"
#include "platform/dbserver/engine/engine.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace platform::dbserver::counters::testing {

class CounterTestDatabase {
 public:
  explicit CounterTestDatabase(EngineKind engine) {
    if (engine == EngineKind::kPostgreSql) {
      locator_ = dbserver::testing::PgTestServer::Shared().CreateDatabase();
    } else {
      std::string dir = (std::filesystem::temp_directory_path() / "grade-counters-XXXXXX").string();
      if (::mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      directory_ = dir;
      locator_ = (directory_ / "counters.db").string();
    }
    session_ = OpenSession(locator_);
    db::CreateSchema(*session_);
  }
  ~CounterTestDatabase() {
    session_.reset();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  CounterTestDatabase(const CounterTestDatabase&) = delete;
  CounterTestDatabase& operator=(const CounterTestDatabase&) = delete;

  const std::string& Locator() const { return locator_; }
  // A plain engine session on the database.
  Session& Engine() { return *session_; }

  // The counter's column, empty when the counter has no row.
  base::Variant Stored(const char* column, const std::string& name) {
    const Result r = session_->Execute(
        std::string("SELECT ") + column + " FROM CONTADOR WHERE NMCONTADOR = $1", {name});
    return r.rows.empty() ? base::Variant() : r.rows.at(0).at(0);
  }

 private:
  std::string locator_;
  std::filesystem::path directory_;
  std::unique_ptr<Session> session_;
};

inline std::string EngineName(EngineKind engine) {
  return engine == EngineKind::kSqlite ? "Sqlite" : "PostgreSql";
}

}  // namespace platform::dbserver::counters::testing
