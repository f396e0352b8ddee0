// One suite over both ODBC drivers: what the ADO kind relies on must hold through psqlODBC
// and through the SQLite ODBC driver alike. Where the data sources differ, the test asks
// the fixture's traits, not the driver's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/drivers/odbc/odbc.h"
#include "platform/drivers/odbc/odbc_error.h"
#include "tests/drivers/odbc/data_sources.h"

namespace platform::drivers::odbc {
namespace {

using base::Variant;

struct Traits {
  const char* name;
  // Column types of the fixture table.
  const char* datetime;
  const char* bytes;
  // Capabilities.
  // A Unicode driver, which takes wide text. Through an ANSI driver the driver manager
  // narrows wide text by the process's LC_CTYPE (which psqlODBC, once loaded, sets from
  // the environment), so either path may serve it; a process that runs the SQLite cases
  // alone takes the UTF-8 one.
  bool unicode_driver;
  bool procedures;
  const char* missing_table_state;  // SQLSTATE of a query on a table that does not exist
  const char* duplicate_key_state;  // SQLSTATE of a duplicate primary key
  // A query that counts the statements the server keeps prepared for this session; null
  // when the data source cannot tell.
  const char* prepared_count;
  // Where there are procedures: statements that create novo_codigo (a text in, an integer
  // out), novoxcodigo (which the name novo_codigo must not match as a pattern), dobra (an
  // input-output integer, an input and an output text) and plain (a return value).
  std::vector<const char*> create_procedures;
};

const Traits kPostgreSql{
    "PostgreSql",
    "TIMESTAMP(3)",
    "BYTEA",
    true,
    true,
    "42P01",
    "23505",
    "SELECT COUNT(*) FROM pg_prepared_statements",
    {"CREATE FUNCTION novo_codigo(p_contador VARCHAR(20), OUT p_sequencial INTEGER) AS "
     "'SELECT length(p_contador) * 10' LANGUAGE sql",
     "CREATE FUNCTION novoxcodigo(p_outro BIGINT) RETURNS BIGINT AS 'SELECT 1::bigint' "
     "LANGUAGE sql",
     "CREATE FUNCTION dobra(INOUT p_valor INTEGER, IN p_fator INTEGER, OUT p_texto VARCHAR(30)) "
     "AS $$ SELECT p_valor * p_fator, 'S\xE3o ' || p_valor $$ LANGUAGE sql",
     "CREATE FUNCTION plain(x INTEGER) RETURNS INTEGER AS 'SELECT x * 2' LANGUAGE sql"}};
const Traits kSqlite{"Sqlite", "TIMESTAMP", "BLOB", false, false, "HY000", "HY000", nullptr, {}};

class OdbcTest : public ::testing::TestWithParam<const Traits*> {
 protected:
  void SetUp() override {
    if (GetParam() == &kPostgreSql) {
      connection_string_ = testing::NewPostgreSqlDatabase();
    } else {
      std::string dir = (std::filesystem::temp_directory_path() / "grade-odbc-db-XXXXXX").string();
      ASSERT_NE(mkdtemp(dir.data()), nullptr);
      directory_ = dir;
      connection_string_ = testing::SqliteFile(directory_ / "test.db");
    }
    session_ = OpenSession(connection_string_);
    session_->Execute(std::string("CREATE TABLE vals (id VARCHAR(4) NOT NULL PRIMARY KEY, ") +
                      "i BIGINT, f DOUBLE PRECISION, t VARCHAR(50), d " + GetParam()->datetime +
                      ", b " + GetParam()->bytes + ", memo TEXT)");
  }
  void TearDown() override {
    session_.reset();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  std::int64_t Count(const std::string& sql, const std::vector<Variant>& values = {}) {
    return session_->Execute(sql, values).rows.at(0).at(0).AsInt64();
  }
  std::int64_t CountFrom(Session& session) {
    return session.Execute("SELECT COUNT(*) FROM vals").rows.at(0).at(0).AsInt64();
  }

  std::string connection_string_;
  std::filesystem::path directory_;
  std::unique_ptr<Session> session_;
};

}  // namespace

bool operator==(const ProcedureParameter& a, const ProcedureParameter& b) {
  return a.name == b.name && a.direction == b.direction && a.type == b.type;
}

void PrintTo(const ProcedureParameter& p, std::ostream* os) {
  *os << "{" << p.name << ", direction " << static_cast<int>(p.direction) << ", type "
      << static_cast<int>(p.type) << "}";
}

namespace {

std::string TraitsName(const ::testing::TestParamInfo<const Traits*>& info) {
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcTest, ::testing::Values(&kPostgreSql, &kSqlite), TraitsName);

TEST_P(OdbcTest, DescribesTheDataSource) {
  const DataSourceInfo& info = session_->Info();
  EXPECT_FALSE(info.dbms_name.empty());
  EXPECT_FALSE(info.driver_name.empty());
  if (GetParam()->unicode_driver) {
    EXPECT_TRUE(info.wide_text);
  }
  EXPECT_EQ(info.procedures, GetParam()->procedures);
  EXPECT_EQ(session_->TransactionLevel(), 0);
}

TEST_P(OdbcTest, ValuesOfEveryKindRoundTripWithTheirTypes) {
  const base::TDateTime when = base::EncodeDate(2024, 2, 29) + base::EncodeTime(23, 59, 58, 123);
  const std::string long_text = std::string(5000, 'x') + "\xE7\xE3o \x80" + std::string(5000, 'y');
  base::Bytes long_bytes(20000);
  for (std::size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = static_cast<uint8_t>(i * 7);
  const std::vector<std::vector<Variant>> rows = {
      {"a", std::int64_t{42}, 0.1, "S\xE3o Paulo \x80 \x8A\x9C", Variant::FromDateTime(when),
       base::Bytes{0, 1, 255}, long_text},
      {"b", std::numeric_limits<std::int64_t>::min(), 1e300, "", Variant::FromDateTime(-1.25),
       base::Bytes{}, ""},
      {"c", std::numeric_limits<std::int64_t>::max(), -2.5, "'q' \"dq\" ; -- ? $1",
       Variant::FromDateTime(base::EncodeDate(1, 1, 1)), long_bytes, "short"},
      {"n", Variant::Null(), Variant(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(session_->Execute("INSERT INTO vals VALUES (?, ?, ?, ?, ?, ?, ?)", row).rows_affected,
              1);
  }
  const Result r = session_->Execute("SELECT id, i, f, t, d, b, memo FROM vals ORDER BY id");
  const std::vector<ColumnType> types = {
      ColumnType::kText,     ColumnType::kInteger, ColumnType::kFloat, ColumnType::kText,
      ColumnType::kDateTime, ColumnType::kBytes,   ColumnType::kText};
  ASSERT_EQ(r.columns.size(), types.size());
  for (std::size_t c = 0; c < types.size(); ++c) EXPECT_EQ(r.columns[c].type, types[c]) << c;
  EXPECT_EQ(r.columns[3].name, "t");
  ASSERT_EQ(r.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < types.size(); ++c) {
      const Variant expected = rows[i][c].IsEmpty() ? Variant::Null() : rows[i][c];
      EXPECT_EQ(r.rows[i][c], expected) << "row " << i << " column " << c;
    }
  }
  // An empty text is a value, not a null, at this level.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t = ''"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t IS NULL"), 1);
}

TEST_P(OdbcTest, TextInTheStatementAndInParametersMeansTheSame) {
  // Windows-1252 letters, the euro sign and a character beyond Latin-1 in both places.
  session_->Execute("INSERT INTO vals (id, t) VALUES ('lit', 'A\xE7\xE3o \x80 \x9C')");
  session_->Execute("INSERT INTO vals (id, t) VALUES (?, ?)", {"par", "A\xE7\xE3o \x80 \x9C"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t = 'A\xE7\xE3o \x80 \x9C'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t = ?", {"A\xE7\xE3o \x80 \x9C"}), 2);
  const Result r = session_->Execute("SELECT t AS \"n\xE3o\" FROM vals WHERE id = 'lit'");
  EXPECT_EQ(r.columns.at(0).name, "n\xE3o");
}

TEST_P(OdbcTest, ParametersAreBoundByPositionOnePerMarker) {
  session_->Execute("INSERT INTO vals (id, i, t) VALUES (?, ?, ?)", {"a", 1, "x"});
  session_->Execute("INSERT INTO vals (id, i, t) VALUES (?, ?, ?)", {"b", 2, "y"});
  // The same name twice in a statement above is two markers here.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE i = ? OR t = ?", {1, "y"}), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE i = ? AND t = ?", {1, "y"}), 0);

  const std::vector<std::vector<Variant>> refused = {
      {"a"},                                       // too few values
      {"a", 1, "x", 4},                            // too many
      {"c", Variant(base::VariantArray{1}), "x"},  // a kind that has no column
  };
  for (const auto& values : refused) {
    EXPECT_THROW(session_->Execute("INSERT INTO vals (id, i, t) VALUES (?, ?, ?)", values),
                 base::EDatabaseError);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals"), 2);
}

TEST_P(OdbcTest, CountsTheRowsAStatementWrites) {
  for (const char* id : {"a", "b", "c"}) {
    session_->Execute("INSERT INTO vals (id, i) VALUES (?, ?)", {id, 1});
  }
  EXPECT_EQ(session_->Execute("UPDATE vals SET i = 2 WHERE id <> ?", {"a"}).rows_affected, 2);
  EXPECT_EQ(session_->Execute("UPDATE vals SET i = 3 WHERE id = ?", {"none"}).rows_affected, 0);
  EXPECT_EQ(session_->Execute("DELETE FROM vals").rows_affected, 3);
  EXPECT_EQ(session_->Execute("SELECT id FROM vals").rows_affected, 0);
}

TEST_P(OdbcTest, ReusesAPreparedStatementWithFreshValues) {
  const std::string insert = "INSERT INTO vals (id, t, b) VALUES (?, ?, ?)";
  const std::int64_t prepared_before =
      GetParam()->prepared_count ? Count(GetParam()->prepared_count) : 0;
  // A long value, then shorter ones and nulls: each execution sees its own values only.
  const std::vector<std::vector<Variant>> rows = {
      {"1", std::string(40, 'L'), base::Bytes(100, 7)},
      {"2", "s", base::Bytes{1}},
      {"3", Variant::Null(), Variant::Null()},
      {"4", "", base::Bytes{}},
  };
  for (const auto& row : rows) session_->Execute(insert, row);
  if (GetParam()->prepared_count) {
    // The counting query was prepared before; the insert once for all four rows.
    EXPECT_EQ(Count(GetParam()->prepared_count), prepared_before + 1);
  }
  const Result r = session_->Execute("SELECT id, t, b FROM vals ORDER BY id");
  ASSERT_EQ(r.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.rows[i], rows[i]) << i;

  // More texts than the session keeps: the first one is prepared again when it comes back.
  for (std::size_t k = 0; k <= kStatementCacheSize; ++k) {
    EXPECT_EQ(Count("SELECT COUNT(*) + " + std::to_string(k) + " FROM vals"),
              static_cast<std::int64_t>(rows.size() + k));
  }
  session_->Execute(insert, {"5", "again", Variant::Null()});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals"), 5);
}

TEST_P(OdbcTest, TransactionsCommitAndRollBack) {
  auto other = OpenSession(connection_string_);
  session_->Begin();
  EXPECT_EQ(session_->TransactionLevel(), 1);
  session_->Execute("INSERT INTO vals (id) VALUES ('r')");
  session_->Rollback();
  EXPECT_EQ(session_->TransactionLevel(), 0);
  EXPECT_EQ(CountFrom(*session_), 0);

  session_->Begin();
  session_->Execute("INSERT INTO vals (id) VALUES ('c')");
  session_->Commit();
  EXPECT_EQ(session_->TransactionLevel(), 0);
  EXPECT_EQ(CountFrom(*other), 1);

  // Auto-commit is back: a statement outside a transaction is seen at once elsewhere.
  session_->Execute("INSERT INTO vals (id) VALUES ('a')");
  EXPECT_EQ(CountFrom(*other), 2);

  // A session closed inside a transaction leaves nothing of it behind.
  session_->Begin();
  session_->Execute("INSERT INTO vals (id) VALUES ('x')");
  session_.reset();
  EXPECT_EQ(CountFrom(*other), 2);
}

TEST_P(OdbcTest, RefusesTransactionCallsOutOfOrder) {
  EXPECT_THROW(session_->Commit(), base::EDatabaseError);
  EXPECT_THROW(session_->Rollback(), base::EDatabaseError);
  session_->Begin();
  EXPECT_THROW(session_->Begin(), base::EDatabaseError);
  EXPECT_EQ(session_->TransactionLevel(), 1);
  session_->Rollback();
}

TEST_P(OdbcTest, AFailedStatementCarriesItsDiagnostics) {
  try {
    session_->Execute("SELECT * FROM no_such_table");
    FAIL() << "the query ran";
  } catch (const OdbcError& e) {
    EXPECT_EQ(e.SqlState(), GetParam()->missing_table_state);
    ASSERT_FALSE(e.Diagnostics().empty());
    EXPECT_NE(e.Message().find("no_such_table"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message(), e.Diagnostics().front().message);
    EXPECT_EQ(e.ErrorCode(), e.Diagnostics().front().native_error);
  }

  // A refused write inside a transaction; the prepared statement runs again afterwards.
  const std::string insert = "INSERT INTO vals (id) VALUES (?)";
  session_->Execute(insert, {"k"});
  session_->Begin();
  try {
    session_->Execute(insert, {"k"});
    FAIL() << "the duplicate key was accepted";
  } catch (const base::ENativeDatabaseError& e) {
    const auto* odbc = dynamic_cast<const OdbcError*>(&e);
    ASSERT_NE(odbc, nullptr);
    EXPECT_EQ(odbc->SqlState(), GetParam()->duplicate_key_state);
  }
  session_->Rollback();
  session_->Execute(insert, {"l"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals"), 2);
}

ProcedureParameter Param(std::string name, ParamDirection direction, ColumnType type) {
  ProcedureParameter p;
  p.name = std::move(name);
  p.direction = direction;
  p.type = type;
  return p;
}

TEST_P(OdbcTest, DescribesAProcedureFromTheServer) {
  if (!GetParam()->procedures) GTEST_SKIP() << "the data source has no procedures";
  for (const char* ddl : GetParam()->create_procedures) session_->Execute(ddl);

  using D = ParamDirection;
  using T = ColumnType;
  const std::vector<ProcedureParameter> novo_codigo = {
      Param("p_contador", D::kInput, T::kText), Param("p_sequencial", D::kOutput, T::kInteger)};
  EXPECT_EQ(session_->DescribeProcedure("novo_codigo"), novo_codigo);
  EXPECT_EQ(session_->DescribeProcedure("public.novo_codigo"), novo_codigo);
  EXPECT_EQ(session_->DescribeProcedure("dobra"),
            (std::vector{Param("p_valor", D::kInputOutput, T::kInteger),
                         Param("p_fator", D::kInput, T::kInteger),
                         Param("p_texto", D::kOutput, T::kText)}));
  EXPECT_EQ(
      session_->DescribeProcedure("plain"),
      (std::vector{Param("", D::kReturnValue, T::kInteger), Param("x", D::kInput, T::kInteger)}));
  EXPECT_THROW(session_->DescribeProcedure("no_such_procedure"), base::EDatabaseError);
  EXPECT_THROW(session_->DescribeProcedure("other_schema.novo_codigo"), base::EDatabaseError);
}

TEST_P(OdbcTest, CallsAProcedureAndReadsItsOutputsBack) {
  if (!GetParam()->procedures) GTEST_SKIP() << "the data source has no procedures";
  for (const char* ddl : GetParam()->create_procedures) session_->Execute(ddl);

  const auto novo_codigo = session_->DescribeProcedure("novo_codigo");
  for (const auto& [input, output] : std::vector<std::pair<Variant, Variant>>{
           {"abcd", 40}, {"ab", 20}, {Variant::Null(), Variant::Null()}}) {
    const ProcedureCall call =
        session_->CallProcedure("novo_codigo", novo_codigo, {input, Variant::Null()});
    EXPECT_EQ(call.values, (std::vector<Variant>{input, output}));
  }

  const auto dobra = session_->DescribeProcedure("dobra");
  EXPECT_EQ(session_->CallProcedure("dobra", dobra, {5, 3, Variant()}).values,
            (std::vector<Variant>{15, 3, "S\xE3o 5"}));

  EXPECT_THROW(session_->CallProcedure("dobra", dobra, {5, 3}), base::EDatabaseError);
  EXPECT_THROW(session_->CallProcedure("novo_codigo", dobra, {5, 3, Variant()}), OdbcError);
}

TEST_P(OdbcTest, ProceduresAreReportedAbsentWhereTheDataSourceHasNone) {
  if (GetParam()->procedures) GTEST_SKIP() << "the data source has procedures";
  EXPECT_THROW(session_->DescribeProcedure("NOVO_CODIGO"), base::EDatabaseError);
  EXPECT_THROW(session_->CallProcedure("NOVO_CODIGO", {}, {}), base::EDatabaseError);
}

}  // namespace
}  // namespace platform::drivers::odbc
