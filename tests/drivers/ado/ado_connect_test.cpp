// Connections that cannot be made: each failure says why, never shows the password, and
// leaves the connection closed and ready for another attempt.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "tests/drivers/ado/ado_backends.h"

namespace platform::drivers {
namespace {

using dbserver::testing::PgTestServer;

// Tries connections that must fail, and checks both the reason given and the state left behind.
// Most cases go through OpenFailure, which opens a string, requires the attempt to fail, and looks
// for this password in the message and in each error record. The strings therefore have to carry
// exactly this text as their password for the search to mean anything. Other tests set up a closed
// port or a server that asks for a password, and the last two look at sessions and objects left
// after a connection ends.
constexpr const char* kSecret = "sekr3t";

// The message of the failed open; fails the test when it connected.
std::string OpenFailure(const std::string& connection_string) {
  TADOConnection connection;
  connection.SetConnectionString(connection_string);
  try {
    connection.Open();
  } catch (const EADOError& e) {
    // A failed open must not leave the connection half open, whatever the reason was.
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(e.Message().find(kSecret), std::string::npos) << e.Message();
    // The exception also carries the single error records, which could show the password even when
    // the main message does not.
    for (const TADOError& record : e.Errors()) {
      EXPECT_EQ(record.Description.find(kSecret), std::string::npos) << record.Description;
    }
    return e.Message();
  }
  ADD_FAILURE() << "connected";
  // The empty text makes the callers' own search for a reason fail too.
  return {};
}

// Binds a socket to port 0, so the system picks a free port, reads the number back and closes the
// socket without ever listening. A connection to that port should then be refused at once. Returns
// 0 when binding or reading fails, which the caller must check.
int PortNobodyListensOn() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

TEST(AdoConnectTest, RefusesStringsThatNameNoUsableProvider) {
  // Pairs each string with a part of the message it must give. The broken ones lack a closing
  // brace, an equals sign or any content, and must be refused before a provider is looked for.
  const struct {
    std::string text;
    std::string says;
  } kCases[] = {
      {"Provider=Nowhere;Data Source=x;Password=sekr3t", "Provider not found: Nowhere"},
      {"Provider=GradeOracle;User ID=u;Password=sekr3t", "names no Data Source"},
      {"Data Source=x;Password=sekr3t", "names no provider and no ODBC data source"},
      {"Provider=GradeMSSQL;Password={sekr3t", "Invalid connection string"},
      {"Provider=GradeMSSQL;Password sekr3t", "Invalid connection string"},
      {"", "Invalid connection string"},
  };
  for (const auto& c : kCases) {
    const std::string message = OpenFailure(c.text);
    // Only a part is compared, so the message may say more than the reason.
    EXPECT_NE(message.find(c.says), std::string::npos) << c.text << ": " << message;
  }
}

TEST(AdoConnectTest, BlanksThePasswordForReports) {
  // Only the value is removed: the key, the other entries and their order stay, so a report still
  // shows where the connection was going.
  EXPECT_EQ(ado_provider::BlankPassword("Provider=GradeOracle;Data Source=x;User ID=u;Password=" +
                                        std::string(kSecret) + ";X=1"),
            "Provider=GradeOracle;Data Source=x;User ID=u;Password=;X=1");
  // The semicolon inside the braces belongs to the password. Cutting at the first semicolon would
  // leave "b}" in the report.
  EXPECT_EQ(ado_provider::BlankPassword("Provider=MSDASQL;DSN=d;PWD={a;b}"),
            "Provider=MSDASQL;DSN=d;PWD=");
}

TEST(AdoConnectTest, ReportsAnEngineThatIsDown) {
  const int port = PortNobodyListensOn();
  // Zero means that no port was found, and the rest would then test nothing.
  ASSERT_NE(port, 0);
  const std::string locator = "postgresql://127.0.0.1:" + std::to_string(port) + "/postgres";
  for (const char* provider : {"GradeOracle", "GradeMSSQL"}) {
    const std::string message =
        OpenFailure(std::string("Provider=") + provider + ";Data Source=" + locator +
                    ";User ID=grade;Password=" + kSecret);
    // The port in the message shows that it names the server that was tried and not just that
    // something failed.
    EXPECT_NE(message.find(std::to_string(port)), std::string::npos) << message;
  }
  odbc::testing::InstallDataSources();
  const std::string message =
      OpenFailure(std::string("Provider=MSDASQL;DRIVER={") + odbc::testing::kPostgreSqlDriver +
                  "};Server=127.0.0.1;Port=" + std::to_string(port) +
                  ";Database=postgres;UID=grade;PWD=" + kSecret);
  // The ODBC driver words its own message, so the test looks for the cause instead of the port.
  EXPECT_NE(message.find("refused"), std::string::npos) << message;
}

// Makes the test server ask `user` for a password over TCP (everyone else stays trusted);
// returns the name of a fresh database that the user owns.
std::string RequirePassword(const std::string& user, const std::string& password) {
  // This session is open before the rules change and is used for the steps that concern the whole
  // server.
  auto admin = dbserver::OpenSession(PgTestServer::Shared().Locator());
  admin->Execute("CREATE ROLE " + user + " LOGIN PASSWORD '" + password + "'");
  const std::string locator = PgTestServer::Shared().CreateDatabase();
  const std::string database = odbc::testing::DatabaseOf(locator);
  // Ownership of both the database and its public schema lets the new user work there like an
  // ordinary owner.
  dbserver::OpenSession(locator)->ExecuteScript("ALTER DATABASE " + database + " OWNER TO " + user +
                                                "; ALTER SCHEMA public OWNER TO " + user);
  const std::string hba_file = admin->Execute("SHOW hba_file").rows.at(0).at(0).AsString();
  std::stringstream rules;
  // The old rules are read completely first, because opening the same file for writing empties it.
  rules << std::ifstream(hba_file).rdbuf();
  // PostgreSQL uses the first line that matches, so the new rule has to stand before the old ones.
  // It covers only this user over local TCP, and the rest of the file goes on as before.
  std::ofstream(hba_file) << "host all " << user << " 127.0.0.1/32 scram-sha-256\n" << rules.str();
  // This only asks the server to read the file again; the new rule may take effect a little later,
  // so the caller has to wait for it.
  admin->Execute("SELECT pg_reload_conf()");
  return database;
}

TEST(AdoConnectTest, RefusesAWrongPasswordOnEveryProviderAndLetsTheRightOneIn) {
  odbc::testing::InstallDataSources();
  const std::string database = RequirePassword("grade_ado_secret", "right-one");
  const std::string port = std::to_string(PgTestServer::Shared().Port());
  const auto stand_in = [&](const char* provider, const std::string& password) {
    return std::string("Provider=") + provider + ";Data Source=postgresql://127.0.0.1:" + port +
           "/" + database + ";User ID=grade_ado_secret;Password=" + password;
  };
  const auto via_odbc = [&](const std::string& password) {
    return std::string("Provider=MSDASQL;DRIVER={") + odbc::testing::kPostgreSqlDriver +
           "};Server=127.0.0.1;Port=" + port + ";Database=" + database +
           ";UID=grade_ado_secret;PWD=" + password;
  };
  // The server rereads its rules on a signal: wait until it asks for the password.
  bool asked = false;
  // Opens with a wrong password until it is refused. A success means the old rules still apply, so
  // it waits 10 ms and tries again, at most 500 times.
  for (int attempt = 0; attempt < 500 && !asked; ++attempt) {
    TADOConnection probe;
    probe.SetConnectionString(via_odbc(kSecret));
    try {
      probe.Open();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (const EADOError&) {
      asked = true;
    }
  }
  ASSERT_TRUE(asked) << "the server never asked for a password";

  for (const std::string& wrong :
       {stand_in("GradeOracle", kSecret), stand_in("GradeMSSQL", kSecret), via_odbc(kSecret)}) {
    const std::string message = OpenFailure(wrong);
    EXPECT_NE(message.find("password"), std::string::npos) << message;
  }
  for (const std::string& right : {stand_in("GradeMSSQL", "right-one"), via_odbc("right-one")}) {
    TADOConnection connection;
    connection.SetConnectionString(right);
    connection.Open();
    // Without this half, a server that refused everyone would pass the test.
    EXPECT_TRUE(connection.Connected());
  }
}

TEST(AdoConnectTest, AFailedOpenLeavesNoSessionBehindAndCanBeRetried) {
  const testing::ProviderCase c{testing::Via::kMSSQLStandIn, testing::On::kPostgreSql};
  testing::TestDatabase database(c);
  // This session is in the same database and so counts itself, which is why the checks compare
  // with a starting number and not with zero.
  auto admin = dbserver::OpenSession(database.Locator());
  const auto sessions = [&] {
    return admin
        ->Execute("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()")
        .rows.at(0)
        .at(0)
        .AsInteger();
  };
  const int before = sessions();

  TADOConnection connection;
  std::vector<std::string> reports;
  connection.SetOnConnectComplete(
      TConnectErrorEvent([&](TADOConnection*, const TADOError* error, TEventStatus& status) {
        // A failure is recorded by its description and a success as "ok", so one list serves both
        // attempts.
        reports.push_back(status == esErrorsOccured && error ? error->Description : "ok");
      }));
  connection.SetConnectionString("Provider=GradeMSSQL;Data Source=postgresql://127.0.0.1:1/x");
  EXPECT_THROW(connection.Open(), EADOError);
  // The failed attempt must raise the event exactly once.
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_NE(reports[0], "ok");
  EXPECT_EQ(sessions(), before);

  // The same object is used again, so nothing from the failed attempt may stand in the way of the
  // second.
  connection.SetConnectionString(database.ConnectionString());
  connection.Open();
  // One session more than before: the retry opened a single one and none was left from the first
  // attempt.
  EXPECT_EQ(sessions(), before + 1);
  connection.Close();
  // The server ends a backend shortly after its client goes; wait for it.
  for (int i = 0; i < 500 && sessions() != before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(sessions(), before);
}

TEST(AdoConnectTest, CommandsAndDatasetsOutlivingTheirConnectionAreLeftWithoutOne) {
  testing::TestDatabase database({testing::Via::kOracleStandIn, testing::On::kSqlite});
  // Both are declared outside the inner block, so the connection is destroyed while they still
  // exist.
  TADOCommand command;
  TADOQuery query;
  {
    TADOConnection connection;
    connection.SetConnectionString(database.ConnectionString());
    connection.Open();
    command.SetConnection(&connection);
    query.SetConnection(&connection);
    query.SQL().SetText("SELECT CDITEM FROM ADO_ITEM");
    query.Open();
    // The connection keeps a list of the commands and datasets attached to it, and through it can
    // reach them when it goes.
    EXPECT_EQ(connection.CommandCount(), 1);
    EXPECT_EQ(connection.DataSetCount(), 1);
  }
  // The pointers must be cleared when the connection is destroyed, or the calls below would use an
  // object that no longer exists.
  EXPECT_EQ(command.Connection(), nullptr);
  EXPECT_EQ(query.Connection(), nullptr);
  // Closing a query that has lost its connection must be harmless.
  query.Close();
  // Without a connection, the attempt ends in the driver's own exception.
  EXPECT_THROW(query.Open(), EADOError);
  EXPECT_THROW(command.Execute(), EADOError);
}

}  // namespace
}  // namespace platform::drivers
