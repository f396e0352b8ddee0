/*
 * Builds the databases and the enciphered settings store that a data-access test binary runs on.
 * LoadXDbTestSettings fills a SQLite file and, on request, a PostgreSQL database through the same
 * FillDemo, writes one group of settings per connection id, points the environment at the store
 * and only then loads the settings. The result stays in a function static, which later calls
 * return after their connection type is checked.
 */
#include "tests/xdb/support/xdb_test_settings.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/dbserver/engine/engine.h"
#include "settings/Srv_Registro.h"
#include "tests/dbserver/engine/support/pg_test_server.h"
#include "tests/settings/settings_store.h"

namespace xdb::testing {
namespace {

using platform::dbserver::Login;
using platform::dbserver::OpenSession;

void FillDemo(const std::string& locator) {
  auto session = OpenSession(locator, Login{kUser, ""});
  db::CreateSchema(*session);
  db::FillDemoData(*session, db::DemoSize::Tiny(), 1);
}

std::string MakePostgresDemoDatabase() {
  auto& server = platform::dbserver::testing::PgTestServer::Shared();
  const std::string locator = server.CreateDatabase();
  {
    auto admin = OpenSession(locator);
    // Roles belong to the whole server, not to one database, so an earlier call on the shared
    // server may have made this one, and a second CREATE ROLE would fail.
    if (admin->Execute("SELECT 1 FROM pg_roles WHERE rolname = $1", {kUser}).rows.empty()) {
      admin->ExecuteScript(std::string("CREATE ROLE ") + kUser + " LOGIN");
    }
    // ALTER DATABASE takes a name, not a locator, so the session is asked for its own.
    const std::string database =
        admin->Execute("SELECT current_database()::text").rows.at(0).at(0).AsString();
    // PostgreSQL's default search path starts with the schema named after the user, so unqualified
    // names resolve there once FillDemo logs in as this role.
    admin->ExecuteScript("ALTER DATABASE " + database + " OWNER TO " + kUser + ";" +
                         "CREATE SCHEMA " + kUser + " AUTHORIZATION " + kUser);
  }
  FillDemo(locator);
  return locator;
}

std::string ConnectString(const char* provider, const std::string& locator) {
  return std::string("Provider=") + provider + ";Data Source=" + locator + ";User ID=" + kUser +
         ";Password=" + kPassword;
}

// Keeps files beside the databases because the SQLite file lies in its directory.
struct LoadedSettings {
  settings::testing::SettingsFiles files;
  TestDatabases databases;
  std::string db_conn_type;
};

}  // namespace

std::string TestConnType() {
  const char* value = std::getenv("XDB_TEST_CONN_TYPE");
  return value != nullptr && *value != '\0' ? value : "CORELAB";
}

const TestDatabases& LoadXDbTestSettings(const std::string& db_conn_type, bool with_postgres) {
  static std::unique_ptr<LoadedSettings> loaded;
  // Only the connection type is compared: with_postgres counts on the first successful call alone.
  if (loaded) {
    if (loaded->db_conn_type != db_conn_type) {
      throw std::logic_error("the test settings are loaded with another connection type");
    }
    return loaded->databases;
  }
  auto state = std::make_unique<LoadedSettings>();
  state->db_conn_type = db_conn_type;
  state->databases.sqlite = (state->files.Dir() / "demo.db").string();
  FillDemo(state->databases.sqlite);
  if (with_postgres) state->databases.postgres = MakePostgresDemoDatabase();

  using settings::testing::Enciphered;
  using settings::testing::Text;
  // Keys without a number serve id 211; the others end in their id.
  std::vector<std::string> lines = {
      Text("DBConnType", db_conn_type),
      Enciphered("StringConex", ConnectString("GradeOracle", state->databases.sqlite)),
      Text("UsedDatabase", "ORACLE"),
      Text("DBOwner", "GRADE"),
      Enciphered("StringConex212", ConnectString("GradeMSSQL", state->databases.sqlite)),
      Text("UsedDatabase212", "MSSQL"),
      Text("DBOwner212", "GRADE"),
      Enciphered("StringConex213", ConnectString("GradeOracle", state->databases.sqlite)),
      Text("UsedDatabase213", "Oracle"),
  };
  if (with_postgres) {
    lines.push_back(
        Enciphered("StringConex311", ConnectString("GradeOracle", state->databases.postgres)));
    lines.push_back(Text("UsedDatabase311", "ORACLE"));
    lines.push_back(Text("DBOwner311", "GRADE"));
    lines.push_back(
        Enciphered("StringConex312", ConnectString("GradeMSSQL", state->databases.postgres)));
    lines.push_back(Text("UsedDatabase312", "MSSQL"));
    lines.push_back(Text("DBOwner312", "GRADE"));
  }
  state->files.WriteStore(lines);
  ::setenv("GRADE_REGISTRY", state->files.Store().c_str(), 1);
  ::setenv("GRADE_KEYFILE", state->files.KeyFile().c_str(), 1);
  settings::LoadSettings();
  // Stored last, so an exception above leaves loaded null and the next call starts afresh.
  loaded = std::move(state);
  return loaded->databases;
}

}  // namespace xdb::testing
