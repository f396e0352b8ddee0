/*
 * Builds a fresh database for each test and opens sessions on it for whichever pairing of product
 * and engine is running. SetUp obtains a locator, either a new PostgreSQL database or a file in a
 * new temporary directory, then opens engine_ as the user and creates the schema. Tests reach the
 * same database through Connect, as a product session, and use engine_ to prepare and check data
 * directly. Rows are inserted only when a test calls Seed. TearDown closes engine_ before the
 * directory is deleted.
 */
#include "tests/dbserver/product/product_fixture.h"

#include <unistd.h>

#include <ostream>

#include "platform/dbserver/engine/engine_error.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace platform::dbserver::testing {
namespace {

std::string Schema(EngineKind engine) {
  const bool pg = engine == EngineKind::kPostgreSql;
  // PostgreSQL's "C" collation compares bytes, as SQLite does by default, so text sorts and
  // compares alike on both engines.
  const auto text = [pg](int width) {
    return "VARCHAR(" + std::to_string(width) + ")" + (pg ? " COLLATE \"C\"" : "");
  };
  const std::string timestamp = pg ? "TIMESTAMP(3)" : "TIMESTAMP";
  // Tables come before those that refer to them. CLIENTE has a unique index in place of a unique
  // constraint, which SQL Server reports under a different number. Seed inserts without column
  // lists and so depends on the column order here.
  return "CREATE TABLE VIATURA (CDVIATURA " + text(4) + " NOT NULL, NRPLACA " + text(8) +
         ", CONSTRAINT PK_VIATURA PRIMARY KEY (CDVIATURA),"
         " CONSTRAINT UQ_VIATURA_NRPLACA UNIQUE (NRPLACA));"
         "CREATE TABLE GRADEDISTR (CDFILIAL " +
         text(4) + " NOT NULL, NRGRADEDISTR " + text(10) + " NOT NULL, IDSTATUSGRADE " + text(1) +
         " NOT NULL,"
         " CONSTRAINT PK_GRADEDISTR PRIMARY KEY (CDFILIAL, NRGRADEDISTR));"
         "CREATE TABLE ITGRADEDISTR (CDFILIAL " +
         text(4) + " NOT NULL, NRGRADEDISTR " + text(10) + " NOT NULL, CDVIATURA " + text(4) +
         " NOT NULL, QTTRANSPITGR DOUBLE PRECISION,"
         " CONSTRAINT PK_ITGRADEDISTR PRIMARY KEY (CDFILIAL, NRGRADEDISTR, CDVIATURA),"
         " CONSTRAINT FK_ITGRADEDISTR_GRADEDISTR FOREIGN KEY (CDFILIAL, NRGRADEDISTR)"
         " REFERENCES GRADEDISTR (CDFILIAL, NRGRADEDISTR),"
         " CONSTRAINT FK_ITGRADEDISTR_VIATURA FOREIGN KEY (CDVIATURA) REFERENCES VIATURA "
         "(CDVIATURA),"
         " CONSTRAINT CK_ITGRADEDISTR_QTTRANSPITGR CHECK (QTTRANSPITGR > 0));"
         "CREATE TABLE CLIENTE (CDCLIENTE " +
         text(21) + " NOT NULL, NRINSJURCLIE " + text(20) +
         ", CONSTRAINT PK_CLIENTE PRIMARY KEY (CDCLIENTE));"
         "CREATE UNIQUE INDEX IX_CLIENTE_NRINSJURCLIE ON CLIENTE (NRINSJURCLIE);"
         "CREATE TABLE SQLWEBTUNNING (NRSID DOUBLE PRECISION, NRAUDSID DOUBLE PRECISION,"
         " DSREMOTEADDR " +
         text(15) + ", DSREMOTEHOST " + text(15) + ", DSREMOTEAPPL " + text(10) +
         ", DSREMOTEOPER " + text(12) + ", DSSERVERRDM " + text(20) + ", DSSERVERDLL " + text(15) +
         ", DSSERVMETHOD " + text(255) + ", NRSERVERDID DOUBLE PRECISION, DTSTARTDATE " +
         timestamp + ");";
}

// The PostgreSQL role and schema of the user, as a deployment would have them.
std::string PostgresDatabaseForUser() {
  PgTestServer& server = PgTestServer::Shared();
  std::string locator = server.CreateDatabase();
  auto admin = OpenSession(locator);
  // Roles belong to the whole server and outlive a test's database, so the role is usually there
  // after the first test. PostgreSQL has no CREATE ROLE IF NOT EXISTS, hence the query.
  if (admin->Execute("SELECT 1 FROM pg_roles WHERE rolname = $1", {kUser}).rows.empty()) {
    try {
      admin->ExecuteScript(std::string("CREATE ROLE ") + kUser + " LOGIN");
    } catch (const EngineError&) {
      // Another test process of the same server made it meanwhile.
    }
  }
  const std::string database =
      admin->Execute("SELECT current_database()::text").rows.at(0).at(0).AsString();
  // By default PostgreSQL looks first in the schema named like the user, so the unqualified tables
  // made later land in this one. The database name is put in unquoted and must be a plain
  // lower-case identifier.
  admin->ExecuteScript("ALTER DATABASE " + database + " OWNER TO " + kUser + ";" +
                       "CREATE SCHEMA " + kUser + " AUTHORIZATION " + kUser);
  return locator;
}

}  // namespace

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// as in OracleOnSqlite.
std::string CaseName(const ::testing::TestParamInfo<ProductCase>& info) {
  return std::string(info.param.product == Product::kOracle ? "Oracle" : "MsSql") + "On" +
         (info.param.engine == EngineKind::kSqlite ? "Sqlite" : "PostgreSql");
}

void PrintTo(const ProductCase& c, std::ostream* os) {
  *os << ProductName(c.product) << " on "
      << (c.engine == EngineKind::kSqlite ? "SQLite" : "PostgreSQL");
}

std::vector<ProductCase> AllCases() {
  return {{Product::kOracle, EngineKind::kSqlite},
          {Product::kMsSql, EngineKind::kSqlite},
          {Product::kOracle, EngineKind::kPostgreSql},
          {Product::kMsSql, EngineKind::kPostgreSql}};
}

void ProductTest::SetUp() {
  case_ = GetParam();
  if (case_.engine == EngineKind::kPostgreSql) {
    locator_ = PostgresDatabaseForUser();
  } else {
    // mkdtemp overwrites the X characters in place, so it needs this writable string, which
    // afterwards holds the real path.
    std::string dir = (std::filesystem::temp_directory_path() / "grade-product-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    directory_ = dir;
    // ExpectedDatabase relies on this file name: "vendas.db" makes the database "vendas".
    locator_ = (directory_ / "vendas.db").string();
  }
  // Logged in as the user before the schema is created, so that on PostgreSQL the tables belong to
  // that user.
  engine_ = OpenSession(locator_, Login{kUser, ""});
  engine_->ExecuteScript(Schema(case_.engine));
}

void ProductTest::TearDown() {
  engine_.reset();
  // Empty on PostgreSQL, where there is no directory to remove.
  if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

std::unique_ptr<ProductSession> ProductTest::Connect(const ProcedureTable* procedures) const {
  ConnectOptions options;
  options.product = case_.product;
  options.locator = locator_;
  options.user = kUser;
  options.password = "not checked";
  options.program = "product_test";
  options.procedures = procedures;
  return ConnectProduct(options);
}

std::string ProductTest::ExpectedDatabase() const {
  if (case_.engine == EngineKind::kSqlite) return "vendas";
  // The server chooses this name for each test, so it is asked for and not fixed.
  return engine_->Execute("SELECT current_database()::text").rows.at(0).at(0).AsString();
}

void ProductTest::Seed() const {
  // VIATURA and GRADEDISTR are filled before the item that refers to them. V2's null plate does
  // not conflict with the unique key.
  engine_->ExecuteScript(
      "INSERT INTO VIATURA VALUES ('V1', 'AAA1111');"
      "INSERT INTO VIATURA VALUES ('V2', NULL);"
      "INSERT INTO GRADEDISTR VALUES ('0001', 'G1', 'A');"
      "INSERT INTO ITGRADEDISTR VALUES ('0001', 'G1', 'V1', 5);"
      "INSERT INTO CLIENTE VALUES ('C1', '123');");
}

// Takes SQL in the engine's own dialect, not the product's, and should select a single number; a
// result without rows throws at at(0).
std::int64_t ProductTest::Count(const std::string& engine_sql) const {
  return engine_->Execute(engine_sql).rows.at(0).at(0).AsInt64();
}

}  // namespace platform::dbserver::testing
