// The providers the ADO tests run over: both stand-ins on SQLite and on PostgreSQL, and
// ODBC on SQLite and on PostgreSQL. Each case makes a fresh database holding the table
// ADO_ITEM and gives the connection string that reaches it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "platform/drivers/ado/connection_string.h"
#include "tests/dbserver/engine/support/pg_test_server.h"
#include "tests/drivers/odbc/data_sources.h"

namespace platform::drivers::testing {

// Describes the provider and engine pairs the ADO tests run over, and prepares a database for one
// of them. A test takes a case from AllProviderCases(), builds a TestDatabase from it, and opens
// what ConnectionString() returns. The constructor creates the database and its table directly
// through the engine, so the ADO code under test plays no part in the setup.
enum class Via { kOracleStandIn, kMSSQLStandIn, kOdbc };
enum class On { kSqlite, kPostgreSql };

struct ProviderCase {
  Via via;
  On on;
  // Capability: the data source takes an empty text for null (Oracle does).
  bool EmptyTextIsNull() const { return via == Via::kOracleStandIn; }
};

// Google Test calls this to print a parameter, and the conformance suite builds its test names
// from it. The text must stay unique per case and free of blanks or signs, as in "OracleOnSqlite".
inline void PrintTo(const ProviderCase& c, std::ostream* os) {
  *os << (c.via == Via::kOracleStandIn  ? "Oracle"
          : c.via == Via::kMSSQLStandIn ? "MSSQL"
                                        : "ODBC")
      << (c.on == On::kSqlite ? "OnSqlite" : "OnPostgreSql");
}

inline std::vector<ProviderCase> AllProviderCases() {
  return {{Via::kOracleStandIn, On::kSqlite},
          {Via::kMSSQLStandIn, On::kSqlite},
          {Via::kOdbc, On::kSqlite},
          {Via::kOracleStandIn, On::kPostgreSql},
          {Via::kMSSQLStandIn, On::kPostgreSql},
          {Via::kOdbc, On::kPostgreSql}};
}

inline constexpr const char* kUser = "grade";
inline constexpr const char* kTable =
    "CREATE TABLE ADO_ITEM (CDITEM VARCHAR(10) NOT NULL, NMITEM VARCHAR(40), QTITEM DOUBLE "
    "PRECISION)";

// A fresh database with ADO_ITEM, removed with it.
class TestDatabase {
 public:
  explicit TestDatabase(const ProviderCase& c) : case_(c) {
    if (c.on == On::kSqlite) {
      // mkdtemp replaces the X letters in place, so it needs a writable string of the test's own.
      std::string dir = (std::filesystem::temp_directory_path() / "grade-ado-XXXXXX").string();
      if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      directory_ = dir;
      locator_ = (directory_ / "vendas.db").string();
    } else {
      auto& server = dbserver::testing::PgTestServer::Shared();
      locator_ = server.CreateDatabase();
      auto admin = dbserver::OpenSession(locator_);
      // A role belongs to the whole server, not to one database, so a later test database finds it
      // already there.
      if (admin->Execute("SELECT 1 FROM pg_roles WHERE rolname = $1", {kUser}).rows.empty()) {
        admin->ExecuteScript(std::string("CREATE ROLE ") + kUser + " LOGIN");
      }
      database_ = odbc::testing::DatabaseOf(locator_);
      // PostgreSQL looks first in a schema named like the user, so the unqualified ADO_ITEM is
      // created and found there.
      admin->ExecuteScript("ALTER DATABASE " + database_ + " OWNER TO " + kUser + ";" +
                           "CREATE SCHEMA " + kUser + " AUTHORIZATION " + kUser);
    }
    // The table is created under the login the tests use, so that this user owns it.
    auto engine = dbserver::OpenSession(locator_, dbserver::Login{kUser, ""});
    engine->ExecuteScript(kTable);
  }
  ~TestDatabase() {
    // Only the SQLite branch sets the directory; for PostgreSQL it is empty and nothing is
    // removed.
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  // A copy would remove the directory while the other object still uses it.
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Locator() const { return locator_; }

  std::string ConnectionString(const std::string& password = "x") const {
    switch (case_.via) {
      case Via::kOracleStandIn:
      case Via::kMSSQLStandIn:
        // The braces keep the locator one value, whatever separators it contains.
        return std::string("Provider=") +
               (case_.via == Via::kOracleStandIn ? ado_provider::kOracleProvider
                                                 : ado_provider::kMSSQLProvider) +
               ";Data Source={" + locator_ + "};User ID=" + kUser + ";Password=" + password;
      case Via::kOdbc:
        break;
    }
    if (case_.on == On::kSqlite) return "Provider=MSDASQL;" + odbc::testing::SqliteFile(locator_);
    // The data sources must be installed before the string names one of them.
    odbc::testing::InstallDataSources();
    return std::string("Provider=MSDASQL;DSN=") + odbc::testing::kPostgreSqlDsn +
           ";Port=" + std::to_string(dbserver::testing::PgTestServer::Shared().Port()) +
           ";Database=" + database_ + ";UID=" + kUser + ";PWD=" + password;
  }

 private:
  ProviderCase case_;
  std::filesystem::path directory_;
  std::string locator_;
  std::string database_;
};

}  // namespace platform::drivers::testing
