// grade-admin's database commands, run as the built binary: create-db on both engines, and
// how a PostgreSQL password reaches the engine without the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "tests/dbserver/engine/support/pg_test_server.h"
#include "tests/programs/program_process.h"

namespace admin {
namespace {

using platform::dbserver::OpenSession;
using platform::dbserver::testing::PgTestServer;
using settings::testing::TempDir;
using AdminResult = programs::testing::ProgramResult;

AdminResult RunAdmin(const std::vector<std::string>& args, const std::string& input = "") {
  return programs::testing::RunProgram(GRADE_ADMIN_PATH, args, input);
}

std::int64_t Count(const std::string& locator, const std::string& sql) {
  return OpenSession(locator)->Execute(sql).rows.at(0).at(0).AsInt64();
}

TEST(GradeAdminCreateDbTest, CreatesAndFillsADatabaseOnceOnSqlite) {
  TempDir dir;
  const std::string db = (dir / "demo.db").string();
  const AdminResult created =
      RunAdmin({"create-db", "--engine-locator", db, "--size", "tiny", "--seed", "7"});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(created.out, "created the schema and the tiny demo data (seed 7) in " + db + "\n");
  const std::int64_t items = Count(db, "SELECT COUNT(*) FROM ITGRADEDISTR");
  EXPECT_GT(items, 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM CONTADOR WHERE NMCONTADOR = 'GRADEDISTR0001'"), 1);

  // A second run finds the tables and changes nothing.
  const AdminResult again = RunAdmin({"create-db", "--engine-locator", db, "--size", "tiny"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("cannot create the schema (is the database empty?)"), std::string::npos)
      << again.err;
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ITGRADEDISTR"), items);
}

TEST(GradeAdminCreateDbTest, RefusesBadArgumentsAndPasswordsInTheLocator) {
  TempDir dir;
  const std::string db = (dir / "x.db").string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"create-db"}, 2, "create-db needs --engine-locator"},
      {{"create-db", "--engine-locator", db, "--size", "huge"}, 1, "tiny, small or large"},
      {{"create-db", "--engine-locator", db, "--seed", "-1"}, 1, "--seed must be a whole number"},
      {{"create-db", "--engine-locator", db, "--seed", "12x"}, 1, "not \"12x\""},
      {{"create-db", "--engine-locator", db, "--product", "oracle"}, 2, "does not apply"},
      {{"create-db", "--engine-locator", "postgresql://grade:s3cret@localhost/grade"},
       1,
       "holds a password"},
      {{"create-db", "--engine-locator", "POSTGRES://localhost/grade?user=g&password=s3cret"},
       1,
       "holds a password"},
      {{"create-db", "--engine-locator", db, "--password-prompt"}, 1, "no password line"},
  };
  for (const Case& c : cases) {
    const AdminResult r = RunAdmin(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(db)) << "a refused command opened the database";
}

TEST(GradeAdminCreateDbTest, CreatesADatabaseOnPostgreSqlWithThePasswordFromStdin) {
  PgTestServer& server = PgTestServer::Shared();
  const std::string locator = server.CreateDatabase();
  // The test server trusts local logins, so any password passes; what matters is that the
  // prompt reads its line and never echoes it.
  const AdminResult r =
      RunAdmin({"create-db", "--engine-locator", locator, "--size", "tiny", "--password-prompt"},
               "pr0mpted\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("pr0mpted"), std::string::npos);
  EXPECT_EQ(r.err.find("pr0mpted"), std::string::npos);
  EXPECT_GT(Count(locator, "SELECT COUNT(*) FROM VIATURA"), 0);
}

}  // namespace
}  // namespace admin
