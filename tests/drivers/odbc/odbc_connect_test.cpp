// Connections that cannot be made: each failure names its cause, and the password of the
// connection string appears in none of them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/errors.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/drivers/odbc/connection_string.h"
#include "platform/drivers/odbc/odbc.h"
#include "platform/drivers/odbc/odbc_error.h"
#include "tests/drivers/odbc/data_sources.h"

namespace platform::drivers::odbc {
namespace {

using dbserver::testing::PgTestServer;

constexpr const char* kPassword = "Pw-9;{sekr}et}";
constexpr const char* kPasswordInString = "{Pw-9;{sekr}}et}}}";  // braced, "}}" for "}"
constexpr const char* kPasswordCore = "sekr";

// What an attempt to connect raised; fails the test when it connected.
OdbcError ConnectFailure(const std::string& connection_string) {
  try {
    OpenSession(connection_string);
  } catch (const OdbcError& e) {
    return e;
  }
  ADD_FAILURE() << "connected: " << MaskPassword(connection_string);
  return OdbcError({});
}

void ExpectNoPassword(const OdbcError& e) {
  for (const Diagnostic& d : e.Diagnostics()) {
    EXPECT_EQ(d.message.find(kPasswordCore), std::string::npos) << d.message;
  }
}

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

std::string PostgreSqlDriverString(int port, const std::string& user, const std::string& pwd) {
  return std::string("DRIVER={") + testing::kPostgreSqlDriver +
         "};Server=127.0.0.1;Port=" + std::to_string(port) + ";Database=postgres;UID=" + user +
         ";PWD=" + pwd;
}

TEST(OdbcConnectTest, RefusesAMalformedStringBeforeTheDriverManagerSeesIt) {
  testing::InstallDataSources();
  for (const std::string text : {"DSN=grade_pg;PWD={sekr", "DSN=grade_pg;sekr", "",
                                 "DSN=grade_pg;PWD=sekr;SAVEFILE=/tmp/grade.dsn"}) {
    try {
      OpenSession(text);
      ADD_FAILURE() << "connected: " << text;
    } catch (const OdbcError& e) {
      ADD_FAILURE() << "reached the driver manager: " << e.Message();
    } catch (const base::EDatabaseError& e) {
      EXPECT_EQ(e.Message().find(kPasswordCore), std::string::npos) << e.Message();
    }
  }
}

TEST(OdbcConnectTest, NamesAnUnknownDataSourceOrDriver) {
  testing::InstallDataSources();
  const OdbcError dsn = ConnectFailure(std::string("DSN=grade_none;PWD=") + kPasswordInString);
  EXPECT_EQ(dsn.SqlState(), "IM002");
  EXPECT_NE(dsn.Message().find("Data source name not found"), std::string::npos) << dsn.Message();
  ExpectNoPassword(dsn);

  // The driver manager repeats the driver's name, which here is the password too.
  const OdbcError driver = ConnectFailure("DRIVER={Grade sekr};PWD=Grade sekr");
  EXPECT_NE(driver.Message().find("'***'"), std::string::npos) << driver.Message();
  ExpectNoPassword(driver);
}

TEST(OdbcConnectTest, ReportsAServerThatIsDown) {
  testing::InstallDataSources();
  const int port = PortNobodyListensOn();
  ASSERT_NE(port, 0);
  const OdbcError e = ConnectFailure(PostgreSqlDriverString(port, "postgres", kPasswordInString));
  EXPECT_EQ(e.SqlState().substr(0, 2), "08") << e.SqlState();  // connection exception
  EXPECT_NE(e.Message().find(std::to_string(port)), std::string::npos) << e.Message();
  EXPECT_NE(e.Message().find("refused"), std::string::npos) << e.Message();
  ExpectNoPassword(e);
}

// Makes the test server ask `user` for a password over TCP (everyone else stays trusted).
void RequirePassword(const std::string& user, const std::string& password) {
  auto& server = PgTestServer::Shared();
  auto admin = dbserver::OpenSession(server.Locator());
  std::string literal;
  for (const char c : password) literal += c == '\'' ? std::string("''") : std::string(1, c);
  admin->Execute("CREATE ROLE " + user + " LOGIN PASSWORD '" + literal + "'");
  const std::string hba_file = admin->Execute("SHOW hba_file").rows.at(0).at(0).AsString();
  std::stringstream rules;
  rules << std::ifstream(hba_file).rdbuf();
  std::ofstream(hba_file) << "host all " << user << " 127.0.0.1/32 scram-sha-256\n" << rules.str();
  admin->Execute("SELECT pg_reload_conf()");
}

TEST(OdbcConnectTest, ReportsAWrongPasswordWithoutShowingIt) {
  testing::InstallDataSources();
  RequirePassword("grade_secret", kPassword);
  const int port = PgTestServer::Shared().Port();
  const std::string wrong = PostgreSqlDriverString(port, "grade_secret", "{sekr-wrong}");

  // The server rereads its rules on a signal: wait until it asks for the password.
  std::unique_ptr<OdbcError> failure;
  for (int attempt = 0; attempt < 500 && !failure; ++attempt) {
    try {
      OpenSession(wrong);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (const OdbcError& e) {
      failure = std::make_unique<OdbcError>(e);
    }
  }
  ASSERT_TRUE(failure) << "the server never asked for a password";
  EXPECT_NE(failure->Message().find("password authentication failed"), std::string::npos)
      << failure->Message();
  ExpectNoPassword(*failure);

  // The right password, braced as it must be for its ";" and "}", gets in.
  auto session = OpenSession(PostgreSqlDriverString(port, "grade_secret", kPasswordInString));
  EXPECT_EQ(session->Execute("SELECT current_user").rows.at(0).at(0),
            base::Variant("grade_secret"));
}

// psqlODBC sets the process's LC_CTYPE when it is loaded, and with it how the driver
// manager converts text for ANSI drivers; a connection opened before must keep working.
// (Run alone, as CTest runs every case, the SQLite session opens before psqlODBC loads.)
TEST(OdbcTextTest, AnAnsiDriverConnectionOutlivesALocaleChange) {
  std::string dir = (std::filesystem::temp_directory_path() / "grade-odbc-db-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  auto sqlite = OpenSession(testing::SqliteFile(std::filesystem::path(dir) / "test.db"));
  auto postgres = OpenSession(testing::NewPostgreSqlDatabase());
  const std::string text = "A\xE7\xE3o \x80 \x9C";
  sqlite->Execute("CREATE TABLE t (v VARCHAR(20))");
  sqlite->Execute("INSERT INTO t VALUES ('" + text + "')");
  sqlite->Execute("INSERT INTO t VALUES (?)", {text});
  const Result r = sqlite->Execute("SELECT v, COUNT(*) FROM t WHERE v = ? GROUP BY v", {text});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (Row{text, 2}));
  sqlite.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::drivers::odbc
