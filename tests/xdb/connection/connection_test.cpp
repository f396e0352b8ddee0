// TXConnection: the server type from the settings, the connect data per kind, switching
// kinds, transactions, errors and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/XDb.h"

namespace xdb::testing {
namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadXDbTestSettings(TestConnType()); }

  // A BeforeConnect handler as the data modules have one: the connect string of the id.
  static void ConnectFromSettings(TXConnection& connection, std::string id) {
    connection.SetBeforeConnect(platform::component::TNotifyEvent(
        [&connection, id](platform::component::TObject*) {
          connection.SetConnectString(settings::GetConnectString(id));
        }));
  }
};

TEST_F(ConnectionTest, ServerTypeComesFromTheSettingsOfTheId) {
  const bool native = NativeKinds();
  EXPECT_EQ(ServerTypeFromSettings(kOracleOnSqlite), native ? xdtCR_Oracle : xdtADO_Oracle);
  EXPECT_EQ(ServerTypeFromSettings(kMssqlOnSqlite), native ? xdtCR_MSSQL : xdtADO_MSSQL);
  EXPECT_EQ(ServerTypeFromSettings(""), ServerTypeFromSettings(kOracleOnSqlite));
  TXConnection connection;
  EXPECT_EQ(connection.ServerType(), ServerTypeFromSettings(""));
}

TEST_F(ConnectionTest, ConnectsThroughBeforeConnect) {
  TXConnection connection;
  ConnectFromSettings(connection, kOracleOnSqlite);
  connection.SetConnected(true);
  EXPECT_TRUE(connection.Connected());
  connection.SetConnected(false);
  EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace xdb::testing
