// The data sources of the ODBC tests: the throwaway PostgreSQL server through psqlODBC,
// and SQLite files through the SQLite ODBC driver, both registered in the private ODBC
// configuration of the test process.
#pragma once

#include <filesystem>
#include <string>

#include "tests/dbserver/engine/support/pg_test_server.h"
#include "tests/drivers/odbc/support/odbc_test_config.h"

namespace platform::drivers::odbc::testing {

// A data source that names the driver, host and user; port and database come with the
// connection string, because the test server's port is known only once it runs.
inline constexpr const char* kPostgreSqlDsn = "grade_pg";

inline void InstallDataSources() {
  OdbcTestConfig::Install(
      {{kPostgreSqlDsn,
        {{"Driver", kPostgreSqlDriver}, {"Servername", "127.0.0.1"}, {"Username", "postgres"}}}});
}

// The database name of a test server locator ("postgresql:///NAME?host=...").
inline std::string DatabaseOf(const std::string& locator) {
  const std::size_t start = locator.find(":///") + 4;
  return locator.substr(start, locator.find('?') - start);
}

// A connection string for a fresh database of the test server, through the data source.
inline std::string NewPostgreSqlDatabase() {
  InstallDataSources();
  auto& server = dbserver::testing::PgTestServer::Shared();
  return std::string("DSN=") + kPostgreSqlDsn + ";Port=" + std::to_string(server.Port()) +
         ";Database=" + DatabaseOf(server.CreateDatabase());
}

// A connection string for an SQLite file, naming the driver.
inline std::string SqliteFile(const std::filesystem::path& file) {
  InstallDataSources();
  return std::string("DRIVER={") + kSqliteDriver + "};Database=" + file.string();
}

}  // namespace platform::drivers::odbc::testing
