// grade-admin's database commands, run as the built binary: create-db and run-sql on both
// engines, and how a PostgreSQL password reaches the engine without the command line.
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

  const AdminResult oracle = RunAdmin(
      {"run-sql", "--product", "oracle", "--engine-locator", locator, "--param", "P_C=0001",
       "SELECT CDVIATURA, NVL(NRPLACA, 'x') || '' AS PLACA FROM VIATURA WHERE CDVIATURA = :P_C"});
  ASSERT_EQ(oracle.exit_code, 0) << oracle.err;
  EXPECT_EQ(oracle.out.rfind("CDVIATURA | PLACA\n", 0), 0u) << oracle.out;
  EXPECT_NE(oracle.out.find("(1 row)\n"), std::string::npos) << oracle.out;
  const AdminResult duplicate =
      RunAdmin({"run-sql", "--product", "mssql", "--engine-locator", locator,
                "INSERT INTO VIATURA (CDVIATURA) SELECT CDVIATURA FROM VIATURA"});
  EXPECT_EQ(duplicate.exit_code, 1);
  EXPECT_NE(duplicate.err.find("native error 2627: Violation of PRIMARY KEY constraint "
                               "'PK_VIATURA'"),
            std::string::npos)
      << duplicate.err;
}

class GradeAdminRunSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const AdminResult created = RunAdmin({"create-db", "--engine-locator", db_, "--size", "tiny"});
    ASSERT_EQ(created.exit_code, 0) << created.err;
  }
  AdminResult RunSql(const std::string& product, std::vector<std::string> args) {
    args.insert(args.begin(), {"run-sql", "--product", product, "--engine-locator", db_});
    return RunAdmin(args);
  }

  TempDir dir_;
  const std::string db_ = (dir_ / "demo.db").string();
};

TEST_F(GradeAdminRunSqlTest, PrintsRowsAsATableAndCountsRowsWritten) {
  // Each product's own semantics: Oracle's '||' passes over null, SQL Server's '+' does not.
  const AdminResult oracle =
      RunSql("oracle", {"--param", "P_C:number=1", "--param", "P_D:null=",
                        "SELECT CDVIATURA, :P_D || 'Ve\xC3\xAD"
                        "culo' AS NOME, QTCAPACIVIAT * 0 + "
                        ":P_C AS UM FROM VIATURA WHERE CDVIATURA IN ('0001', '0002') ORDER BY 1"});
  ASSERT_EQ(oracle.exit_code, 0) << oracle.err;
  EXPECT_EQ(oracle.out,
            "CDVIATURA | NOME    | UM\n"
            "----------+---------+---\n"
            "0001      | Ve\xC3\xAD"
            "culo | 1\n"
            "0002      | Ve\xC3\xAD"
            "culo | 1\n"
            "(2 rows)\n");
  const AdminResult written =
      RunSql("oracle", {"--param", "P_T=Ba\xC3\xBA", "UPDATE VIATURA SET DSTIPOVEIC = :P_T"});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.out,
            std::to_string(Count(db_, "SELECT COUNT(*) FROM VIATURA")) + " rows written\n");
  ASSERT_EQ(RunSql("oracle", {"UPDATE VIATURA SET NRPLACA = '' WHERE CDVIATURA = '0001'"}).out,
            "1 row written\n");
  const AdminResult mssql = RunSql(
      "mssql", {"SELECT CDVIATURA, NRPLACA + DSTIPOVEIC AS NOME FROM VIATURA WHERE CDVIATURA = "
                "'0001'"});
  ASSERT_EQ(mssql.exit_code, 0) << mssql.err;
  EXPECT_EQ(mssql.out, "CDVIATURA | NOME\n----------+-----\n0001      | NULL\n(1 row)\n");

  const AdminResult dated =
      RunSql("mssql", {"--param", "P_D:date=2024-03-04 10:30",
                       "SELECT COUNT(*) AS N FROM GRADEDISTR WHERE DTHRGERGRADE < :P_D OR "
                       "DTHRGERGRADE >= :P_D"});
  ASSERT_EQ(dated.exit_code, 0) << dated.err;
  EXPECT_NE(dated.out.find("(1 row)"), std::string::npos) << dated.out;
}

TEST_F(GradeAdminRunSqlTest, ReportsNativeErrorsAndRefusesBadArguments) {
  struct Case {
    std::string product;
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {"oracle",
       {"INSERT INTO VIATURA (CDVIATURA) VALUES ('0001')"},
       1,
       "native error 1: ORA-00001: unique constraint (GRADE.PK_VIATURA) violated"},
      {"oracle",
       {"--user", "planner", "INSERT INTO VIATURA (CDVIATURA) VALUES ('0001')"},
       1,
       "(PLANNER.PK_VIATURA)"},
      {"mssql", {"SELECT TOP 1 CDVIATURA FROM VIATURA"}, 1, "native error 50001: TOP"},
      {"oracle", {"SELECT CDVIATURA FROM VIATURA WHERE CDVIATURA = :P_X"}, 1, "native error 20002"},
      {"sybase", {"SELECT 1 FROM DUAL"}, 1, "--product must be oracle or mssql"},
      {"oracle", {"--param", "P:number=1,5", "SELECT 1 FROM DUAL"}, 1, "\"1,5\" is not a number"},
      {"oracle", {"--param", "P:date=04/03/2024", "SELECT 1 FROM DUAL"}, 1, "is not a date"},
      {"oracle", {"--param", "P:blob=1", "SELECT 1 FROM DUAL"}, 1, "text, number, date or null"},
      {"oracle", {"--param", "P:null=1", "SELECT 1 FROM DUAL"}, 1, "takes no value"},
      {"oracle", {"--param", "P", "SELECT 1 FROM DUAL"}, 2, "--param takes NAME=VALUE"},
      {"oracle", {}, 2, "run-sql needs exactly one STATEMENT"},
  };
  for (const Case& c : cases) {
    const AdminResult r = RunSql(c.product, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // "--" ends the options, so a statement may open with a comment.
  const AdminResult commented =
      RunSql("oracle", {"--", "-- the vehicles\nSELECT COUNT(*) N FROM VIATURA"});
  EXPECT_EQ(commented.exit_code, 0) << commented.err;
}

}  // namespace
}  // namespace admin
