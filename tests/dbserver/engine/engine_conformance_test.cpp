// One suite over both engines: what the layers above rely on must hold on SQLite and on
// PostgreSQL alike. Where the engines differ, the test asks the fixture, not the engine name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/engine/engine_error.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace platform::dbserver {
namespace {

using base::Variant;
using testing::PgTestServer;

// Column types spelt for each engine; everything else in the fixture is common SQL.
struct Dialect {
  // A pattern, not a finished type: Text() puts the width in the place of the percent sign.
  const char* text;
  const char* datetime;
  const char* bytes;
};

// The "C" collation makes PostgreSQL compare text by bytes, as SQLite does by default; without it
// the order would follow the database's locale. TIMESTAMP(3) keeps milliseconds.
Dialect DialectOf(EngineKind kind) {
  if (kind == EngineKind::kPostgreSql) return {"VARCHAR(%) COLLATE \"C\"", "TIMESTAMP(3)", "BYTEA"};
  return {"VARCHAR(%)", "TIMESTAMP", "BLOB"};
}

// For example a width of 4 on SQLite gives VARCHAR(4). The pattern must contain a percent sign,
// since replace throws when find returns npos.
std::string Text(EngineKind kind, int width) {
  std::string t = DialectOf(kind).text;
  t.replace(t.find('%'), 1, std::to_string(width));
  return t;
}

// The constraints are named because the tests compare the names in errors and listings. The
// foreign key of note is deferred so that it can fail at commit, and tag has a unique index
// without a constraint, so that the two can be told apart.
std::string FixtureSchema(EngineKind kind) {
  const Dialect d = DialectOf(kind);
  return "CREATE TABLE parent (id " + Text(kind, 4) + " NOT NULL, code " + Text(kind, 10) +
         ", CONSTRAINT pk_parent PRIMARY KEY (id), CONSTRAINT uq_parent_code UNIQUE (code));"
         "CREATE TABLE child (pid " +
         Text(kind, 4) +
         " NOT NULL, n DOUBLE PRECISION NOT NULL, "
         "qty DOUBLE PRECISION, CONSTRAINT pk_child PRIMARY KEY (pid, n), "
         "CONSTRAINT fk_child_parent FOREIGN KEY (pid) REFERENCES parent (id), "
         "CONSTRAINT ck_child_qty CHECK (qty > 0));"
         "CREATE TABLE note (pid " +
         Text(kind, 4) +
         ", "
         "CONSTRAINT fk_note_parent FOREIGN KEY (pid) REFERENCES parent (id) "
         "DEFERRABLE INITIALLY DEFERRED);"
         "CREATE TABLE tag (name " +
         Text(kind, 10) +
         ");"
         "CREATE UNIQUE INDEX ix_tag_name ON tag (name);"
         "CREATE TABLE vals (id " +
         Text(kind, 4) +
         " NOT NULL, i BIGINT, f DOUBLE PRECISION, "
         "t " +
         Text(kind, 50) + ", d " + d.datetime + ", b " + d.bytes +
         ", CONSTRAINT pk_vals PRIMARY KEY (id));";
}

class EngineTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  // Each test gets a new database with the empty fixture tables. A failed assertion here is fatal,
  // and googletest then skips the test body.
  void SetUp() override {
    if (GetParam() == EngineKind::kPostgreSql) {
      locator_ = PgTestServer::Shared().CreateDatabase();
    } else {
      std::string dir = (std::filesystem::temp_directory_path() / "grade-sqlite-XXXXXX").string();
      // mkdtemp creates the directory and writes its final name over the X characters in dir, so
      // dir is read after the call.
      ASSERT_NE(mkdtemp(dir.data()), nullptr);
      directory_ = dir;
      locator_ = (directory_ / "test.db").string();
    }
    session_ = OpenSession(locator_);
    session_->ExecuteScript(FixtureSchema(GetParam()));
  }
  // The session closes before its files are removed. A test may have reset it already, which makes
  // the reset here do nothing. On PostgreSQL directory_ is empty and there is nothing to remove.
  void TearDown() override {
    session_.reset();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  // For queries that give one row whose first column is an integer; at() throws if no row comes
  // back.
  std::int64_t Count(const std::string& sql, const std::vector<Variant>& values = {}) {
    return session_->Execute(sql, values).rows.at(0).at(0).AsInt64();
  }

  std::string locator_;
  std::filesystem::path directory_;
  std::unique_ptr<Session> session_;
};

const char* NameOf(EngineKind kind) {
  return kind == EngineKind::kSqlite ? "Sqlite" : "PostgreSql";
}

std::string EngineName(const ::testing::TestParamInfo<EngineKind>& info) {
  return NameOf(info.param);
}

}  // namespace

// Googletest finds PrintTo through the namespace of its argument's type, and that lookup does not
// enter an unnamed namespace. The function therefore has to stand outside the one that is closed
// above and opened again below.
void PrintTo(EngineKind kind, std::ostream* os) { *os << NameOf(kind); }

namespace {

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgreSql),
                         EngineName);

TEST_P(EngineTest, OpensTheEngineTheLocatorNames) {
  EXPECT_EQ(session_->Kind(), GetParam());
  EXPECT_EQ(LocatorEngine(locator_), GetParam());
  // The scheme is recognised in upper case too.
  EXPECT_EQ(LocatorEngine("POSTGRES://h/db"), EngineKind::kPostgreSql);
  EXPECT_EQ(LocatorEngine(":memory:"), EngineKind::kSqlite);
}

TEST_P(EngineTest, ValuesRoundTripWithTheirTypes) {
  // A leap day with milliseconds, so that a rounding to whole seconds or a wrong calendar shows.
  const base::TDateTime when = base::EncodeDate(2024, 2, 29) + base::EncodeTime(23, 59, 58, 123);
  // The rows hold the edges of each type: both ends of the 64-bit range, bytes above 0x7F in text,
  // an empty text and empty bytes that must not turn into null, a negative date, and quotes, a
  // semicolon and $1 as plain data. The last row mixes Null() with an empty Variant.
  const std::vector<std::vector<Variant>> rows = {
      {"a", std::int64_t{42}, 0.1, "S\xE3o Paulo \x80 \x81", Variant::FromDateTime(when),
       base::Bytes{0, 1, 255}},
      {"b", std::numeric_limits<std::int64_t>::min(), 1e300, "", Variant::FromDateTime(-1.25),
       base::Bytes{}},
      {"c", std::numeric_limits<std::int64_t>::max(), -2.5, "'q' \"dq\" ; -- $1",
       Variant::FromDateTime(0.0), base::Bytes{0}},
      {"n", Variant::Null(), Variant(), Variant::Null(), Variant::Null(), Variant::Null()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(
        session_->Execute("INSERT INTO vals VALUES ($1, $2, $3, $4, $5, $6)", row).rows_affected,
        1);
  }
  const Result r = session_->Execute("SELECT id, i, f, t, d, b FROM vals ORDER BY id");
  const std::vector<ColumnType> types = {ColumnType::kText,     ColumnType::kInteger,
                                         ColumnType::kFloat,    ColumnType::kText,
                                         ColumnType::kDateTime, ColumnType::kBytes};
  ASSERT_EQ(r.columns.size(), types.size());
  // The types must come out the same on both engines, although a row of nulls is among the values.
  for (std::size_t c = 0; c < types.size(); ++c) EXPECT_EQ(r.columns[c].type, types[c]) << c;
  EXPECT_EQ(r.columns[3].name, "t");
  ASSERT_EQ(r.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < types.size(); ++c) {
      // An empty Variant is stored as null and reads back as Null(), so the expectation is changed
      // to match.
      const Variant expected = rows[i][c].IsEmpty() ? Variant::Null() : rows[i][c];
      EXPECT_EQ(r.rows[i][c], expected) << "row " << i << " column " << c;
    }
  }
  // Text in the statement itself crosses the same edge.
  EXPECT_EQ(
      session_->Execute("SELECT id FROM vals WHERE t = 'S\xE3o Paulo \x80 \x81'").rows.at(0).at(0),
      Variant("a"));
}

TEST_P(EngineTest, DateTimesKeepSecondsSortAndCompare) {
  const base::TDateTime day = base::EncodeDate(2024, 5, 1);
  // The times are inserted out of order, and the ids beside them name their rank: t0 is the
  // negative date, t1 the one in 1999, t2 to t4 the three in 2024.
  const base::TDateTime times[] = {
      day + base::EncodeTime(10, 0, 1), day + base::EncodeTime(9, 59, 59),
      day + base::EncodeTime(10, 0, 0, 500), base::EncodeDate(1999, 12, 31), -1.25};
  const char* ids[] = {"t4", "t2", "t3", "t1", "t0"};
  for (int i = 0; i < 5; ++i) {
    session_->Execute("INSERT INTO vals (id, d) VALUES ($1, $2)",
                      {ids[i], Variant::FromDateTime(times[i])});
  }
  std::vector<std::string> order;
  for (const Row& row : session_->Execute("SELECT id FROM vals ORDER BY d").rows) {
    order.push_back(row[0].AsString());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4"}));
  // Equality holds just when the half second survives both storing and binding.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE d = $1",
                  {Variant::FromDateTime(day + base::EncodeTime(10, 0, 0, 500))}),
            1);
  // The three times of that day lie strictly between its midnight and the next; the two older
  // dates fall outside.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE d > $1 AND d < $2",
                  {Variant::FromDateTime(day), Variant::FromDateTime(day + 1)}),
            3);
}

TEST_P(EngineTest, TextComparesByItsBytes) {
  for (const char* t : {"b", "A", "a", "B", "\xC9"}) {
    // $1 stands twice in the statement and takes a single value, which fills both columns.
    session_->Execute("INSERT INTO vals (id, t) VALUES ($1, $1)", {t});
  }
  std::string order;
  for (const Row& row : session_->Execute("SELECT t FROM vals ORDER BY t").rows) {
    order += row[0].AsString() + " ";
  }
  // Byte order puts upper case before lower case and 0xC9 last: 41, 42, 61, 62, C9 in hexadecimal.
  // The byte also has to come back as the single byte that went in.
  EXPECT_EQ(order, "A B a b \xC9 ");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t = $1", {"A"}), 1);
  // The same order applies to a literal in the statement: a, b and 0xC9 lie above B.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE t > 'B'"), 3);
}

TEST_P(EngineTest, ExpressionColumnsTakeTheTypeOfTheirValues) {
  session_->Execute("INSERT INTO vals (id, f, t) VALUES ('x', 1.5, 'm'), ('y', NULL, 'z')");
  // f stands outside an aggregate in a query grouped by id. PostgreSQL permits this because id is
  // the table's primary key and so determines f.
  const Result r = session_->Execute(
      "SELECT COUNT(*) AS c, SUM(f) AS s, MAX(t) AS m, COALESCE(f, 0) AS z FROM vals "
      "GROUP BY id ORDER BY id");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.columns[0].type, ColumnType::kInteger);
  // The columns are computed and have no declared type to read, yet the layers above still need
  // one for each.
  EXPECT_EQ(r.columns[1].type, ColumnType::kFloat);
  EXPECT_EQ(r.columns[2].type, ColumnType::kText);
  EXPECT_EQ(r.columns[3].type, ColumnType::kFloat);
  EXPECT_EQ(r.rows[1][3], Variant(0.0));  // the integer 0 of the second row reads as a float
  // SUM over nulls alone gives null, not zero.
  EXPECT_EQ(r.rows[1][1], Variant::Null());
}

TEST_P(EngineTest, TextParametersTakeTheTypeTheirPlaceAsks) {
  // The texts "2.5" and "7" go into a float and an integer column and must be stored as numbers.
  session_->Execute("INSERT INTO vals (id, f, i) VALUES ($1, $2, $3)", {"a", "2.5", "7"});
  // Here the text is compared with a number. A comparison as text against number would find
  // nothing.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals WHERE f = $1 AND i = $2", {"2.5", std::int64_t{7}}),
            1);
  // Nothing around this parameter asks for a type, so it stays text.
  EXPECT_EQ(session_->Execute("SELECT $1 AS v", {"free"}).rows.at(0).at(0), Variant("free"));
}

TEST_P(EngineTest, RefusesMalformedCalls) {
  // The calls go wrong in different ways: number of values, kind of value, number of statements
  // and SQL the engine rejects. They share the base class EDatabaseError, which the loop asks for.
  const struct {
    const char* sql;
    std::vector<Variant> values;
  } cases[] = {
      {"SELECT id FROM vals WHERE id = $1", {}},          // a value missing
      {"SELECT id FROM vals WHERE id = $1", {"a", "b"}},  // a value too many
      {"SELECT id FROM vals WHERE id = $1", {true}},      // a kind with no column type
      {"SELECT id FROM vals WHERE id = $1", {Variant(base::VariantArray{})}},
      {"SELECT 1; SELECT 2", {}},
      {"  -- nothing\n", {}},
      {"SELEC 1", {}},
      {"SELECT nocolumn FROM notable", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(session_->Execute(c.sql, c.values), base::EDatabaseError) << c.sql;
  }
  try {
    // Run again to look inside the error: SQL that does not compile is no constraint violation, so
    // its kind is kOther, and the message must name the missing table.
    session_->Execute("SELECT nocolumn FROM notable");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::kOther);
    EXPECT_NE(e.Message().find("notable"), std::string::npos) << e.Message();
    EXPECT_NE(e.ErrorCode(), 0);
  }
  // The session is still good.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM vals"), 0);
}

TEST_P(EngineTest, KeepsPreparedStatementsWithinItsCache) {
  // The number in each text makes it a different statement, so the loop prepares twenty more than
  // the cache can hold.
  for (std::size_t k = 0; k < kStatementCacheSize + 20; ++k) {
    const std::string sql = "SELECT COUNT(*) + " + std::to_string(k) + " FROM vals WHERE id <> $1";
    // vals is empty, so the query returns k itself; a statement confused with another would return
    // a different number.
    EXPECT_EQ(Count(sql, {"x"}), static_cast<std::int64_t>(k));
  }
  // The first texts were dropped and are prepared again; the latest are reused.
  EXPECT_EQ(Count("SELECT COUNT(*) + 0 FROM vals WHERE id <> $1", {"x"}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) + 275 FROM vals WHERE id <> $1", {"x"}), 275);
}

TEST_P(EngineTest, TransactionsCommitRollBackAndStayInvisibleUntilCommitted) {
  // A second session on the same database sees committed work alone, which makes it the witness
  // for this test.
  auto other = OpenSession(locator_);
  session_->Begin();
  EXPECT_TRUE(session_->InTransaction());
  // Transactions do not nest, and the refused Begin leaves the first one open for the insertion
  // that follows.
  EXPECT_THROW(session_->Begin(), base::EDatabaseError);
  session_->Execute("INSERT INTO parent VALUES ('p1', NULL)");
  // The reader gets the old state while the write is still open, and must not be blocked by it.
  EXPECT_EQ(other->Execute("SELECT COUNT(*) FROM parent").rows[0][0].AsInt64(), 0);
  session_->Rollback();
  EXPECT_FALSE(session_->InTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM parent"), 0);

  session_->Begin();
  session_->Execute("INSERT INTO parent VALUES ('p2', NULL)");
  session_->Commit();
  EXPECT_EQ(other->Execute("SELECT COUNT(*) FROM parent").rows[0][0].AsInt64(), 1);
  // With no transaction open, Commit and Rollback are errors and not silent no-ops.
  EXPECT_THROW(session_->Commit(), base::EDatabaseError);
  EXPECT_THROW(session_->Rollback(), base::EDatabaseError);

  // Closing a session rolls back what it left open.
  session_->Begin();
  session_->Execute("INSERT INTO parent VALUES ('p3', NULL)");
  // Destroys the session with its transaction open. From here on the test can use just the other
  // session.
  session_.reset();
  // The committed p2 remains and p3 is gone.
  EXPECT_EQ(other->Execute("SELECT COUNT(*) FROM parent").rows[0][0].AsInt64(), 1);
}

TEST_P(EngineTest, FollowsATransactionBegunByAStatementText) {
  // The transaction starts without a call to Begin(), so InTransaction() has to follow the
  // engine's state and not merely count calls.
  session_->Execute("BEGIN");
  EXPECT_TRUE(session_->InTransaction());
  session_->Execute("INSERT INTO parent VALUES ('p1', NULL)");
  // PostgreSQL by itself refuses further statements in a transaction after an error. The session
  // must undo the failed statement alone, so that the next insertion works.
  EXPECT_THROW(session_->Execute("INSERT INTO parent VALUES ('p1', NULL)"), EngineError);
  session_->Execute("INSERT INTO parent VALUES ('p2', NULL)");  // the transaction goes on
  session_->Execute("COMMIT");
  EXPECT_FALSE(session_->InTransaction());
  // p1 and p2 were committed; the refused duplicate added nothing.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM parent"), 2);
}

TEST_P(EngineTest, ScriptsRunAllOrNothing) {
  for (const bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "inside a transaction" : "outside");
    if (in_transaction) session_->Begin();
    // The second insertion repeats the key of the first. The script fails as a whole, so the first
    // row must go as well.
    EXPECT_THROW(session_->ExecuteScript("INSERT INTO parent VALUES ('s1', NULL);"
                                         "INSERT INTO parent VALUES ('s1', NULL);"),
                 EngineError);
    // Inside a transaction this also shows that the transaction can still be used after the failed
    // script.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM parent"), 0);
    // A script may end without a semicolon. It deletes what it inserted, which leaves the table
    // empty for the second round.
    session_->ExecuteScript("INSERT INTO parent VALUES ('s2', NULL); DELETE FROM parent");
    // A successful script must not commit or close the caller's transaction.
    EXPECT_EQ(session_->InTransaction(), in_transaction);
    if (in_transaction) session_->Commit();
  }
}

// The refusals the stand-ins turn into product errors: kind, constraint name and tables.
struct Violation {
  // Shown in the trace of a failing case and not compared with anything.
  const char* what;
  const char* sql;
  ErrorKind kind;
  // Empty for the not-null cases, which report a table and a column instead of a constraint name.
  const char* constraint;
  const char* table;
  const char* parent_table;  // foreign keys; else the column for not-null
};

// The statements rely on the rows the test inserts first: parents p1 with c1 and p2 with c2, one
// child of p1, and tag t1. Each breaks a single rule: ('p1', 'c9') repeats the key but not the
// code, and giving p2 the code c1 does the reverse. When a parent is deleted or its key changes,
// the table reported is still the child's.
const Violation kViolations[] = {
    {"duplicate primary key", "INSERT INTO parent VALUES ('p1', 'c9')", ErrorKind::kUniqueViolation,
     "pk_parent", "parent", ""},
    {"duplicate unique key", "UPDATE parent SET code = 'c1' WHERE id = 'p2'",
     ErrorKind::kUniqueViolation, "uq_parent_code", "parent", ""},
    {"duplicate in a unique index", "INSERT INTO tag VALUES ('t1')", ErrorKind::kUniqueViolation,
     "ix_tag_name", "tag", ""},
    {"null inserted", "INSERT INTO child VALUES ('p1', NULL, 1)", ErrorKind::kNotNullViolation, "",
     "child", "n"},
    {"null by update", "UPDATE child SET n = NULL", ErrorKind::kNotNullViolation, "", "child", "n"},
    {"child without parent", "INSERT INTO child VALUES ('zz', 2, 1)",
     ErrorKind::kForeignKeyMissingParent, "fk_child_parent", "child", "parent"},
    {"child moved to a missing parent", "UPDATE child SET pid = 'zz'",
     ErrorKind::kForeignKeyMissingParent, "fk_child_parent", "child", "parent"},
    {"parent deleted under its children", "DELETE FROM parent WHERE id = 'p1'",
     ErrorKind::kForeignKeyExistingChild, "fk_child_parent", "child", "parent"},
    {"parent key changed under its children", "UPDATE parent SET id = 'p9' WHERE id = 'p1'",
     ErrorKind::kForeignKeyExistingChild, "fk_child_parent", "child", "parent"},
    {"check", "INSERT INTO child VALUES ('p1', 3, 0)", ErrorKind::kCheckViolation, "ck_child_qty",
     "child", ""},
};

TEST_P(EngineTest, ClassifiesViolationsAndUndoesOnlyTheFailedStatement) {
  session_->ExecuteScript(
      "INSERT INTO parent VALUES ('p1', 'c1'); INSERT INTO parent VALUES ('p2', 'c2');"
      "INSERT INTO child VALUES ('p1', 1, 5); INSERT INTO tag VALUES ('t1')");
  // The first round runs each statement on its own. As the statements are refused, the second
  // round starts from the same rows.
  for (const bool in_transaction : {false, true}) {
    for (const Violation& v : kViolations) {
      SCOPED_TRACE(std::string(v.what) + (in_transaction ? ", inside a transaction" : ""));
      if (in_transaction) {
        session_->Begin();
        // Work done before the refusal, which must survive it.
        session_->Execute("INSERT INTO child VALUES ('p2', 7, 1)");  // earlier work
      }
      try {
        session_->Execute(v.sql);
        ADD_FAILURE() << "not refused";
      } catch (const EngineError& e) {
        const EngineErrorInfo& info = e.Info();
        EXPECT_EQ(info.kind, v.kind) << ErrorKindName(info.kind) << ": " << e.Message();
        EXPECT_EQ(info.constraint, v.constraint);
        EXPECT_EQ(info.table, v.table);
        // A not-null violation has a column to report and no parent table, so for this kind the
        // case's last field is compared with the columns.
        if (v.kind == ErrorKind::kNotNullViolation) {
          EXPECT_EQ(info.columns, std::vector<std::string>{v.parent_table});
        } else {
          EXPECT_EQ(info.parent_table, v.parent_table);
        }
        EXPECT_FALSE(e.Message().empty());
        EXPECT_FALSE(info.engine_code.empty());
      }
      // The refusal neither ends an open transaction nor leaves one behind when there was none.
      EXPECT_EQ(session_->InTransaction(), in_transaction);
      // Nothing of the refused statement remains; the earlier work does, and the
      // transaction goes on.
      EXPECT_EQ(
          Count("SELECT COUNT(*) FROM parent WHERE id IN ('p1', 'p2') AND code IN ('c1', 'c2')"),
          2);
      // The original child row is unchanged. The refused updates would have altered its n or its
      // pid.
      EXPECT_EQ(Count("SELECT COUNT(*) FROM child WHERE pid = 'p1' AND n = 1 AND qty = 5"), 1);
      // One child row from the setup, plus the one inserted in the transaction when there is one.
      EXPECT_EQ(Count("SELECT COUNT(*) FROM child"), in_transaction ? 2 : 1);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM tag"), 1);
      if (in_transaction) {
        // The transaction must still accept writes, not just reads; rows 7 and 8 then both belong
        // to p2.
        session_->Execute("INSERT INTO child VALUES ('p2', 8, 1)");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM child WHERE pid = 'p2'"), 2);
        // Returns to the initial rows so that the next violation meets the same state.
        session_->Rollback();
      }
    }
  }
}

// A deferred foreign key lets the bad row in and fails at Commit, so the refusal comes from the
// commit itself.
TEST_P(EngineTest, ARefusedCommitEndsTheTransactionRolledBack) {
  session_->Begin();
  session_->Execute("INSERT INTO parent VALUES ('p1', NULL)");
  session_->Execute("INSERT INTO note VALUES ('zz')");  // checked at commit
  try {
    session_->Commit();
    FAIL() << "commit not refused";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::kForeignKeyMissingParent) << e.Message();
    EXPECT_EQ(e.Info().constraint, "fk_note_parent");
  }
  // No Rollback is called after the failure: the refused commit has already ended the transaction,
  // and another Rollback would throw.
  EXPECT_FALSE(session_->InTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM note"), 0);
  // The parent row was valid, but it was part of the same transaction and is lost with it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM parent"), 0);
}

TEST_P(EngineTest, ListsTheConstraintsOfTheSchema) {
  std::vector<std::string> listed;
  for (const ConstraintInfo& c : session_->ListConstraints()) {
    // Each constraint becomes one line, so a mismatch prints readably. The type is written as its
    // number: 0 primary key, 1 unique, 2 foreign key, 3 check. Renumbering the enumeration would
    // change the lines expected below.
    std::string line =
        c.table + " " + c.name + " " + std::to_string(static_cast<int>(c.type)) + " (";
    for (const auto& col : c.columns) line += col + " ";
    line += ") " + c.parent_table + " (";
    for (const auto& col : c.parent_columns) line += col + " ";
    listed.push_back(line + ")");
  }
  // The list is ordered by table and then by constraint name. ix_tag_name is absent because it is
  // an index and no constraint, and the check comes without columns.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "child ck_child_qty 3 ()  ()",
                        "child fk_child_parent 2 (pid ) parent (id )",
                        "child pk_child 0 (pid n )  ()",
                        "note fk_note_parent 2 (pid ) parent (id )",
                        "parent pk_parent 0 (id )  ()",
                        "parent uq_parent_code 1 (code )  ()",
                        "vals pk_vals 0 (id )  ()",
                    }));
}

TEST(SqliteEngine, FilesUseTheWriteAheadLogAndForeignKeys) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("grade-wal-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // Both sessions live in this inner block, so they are closed before the directory is removed.
    auto session = OpenSession((dir / "x.db").string());
    EXPECT_EQ(session->Execute("PRAGMA journal_mode").rows.at(0).at(0), Variant("wal"));
    EXPECT_EQ(session->Execute("PRAGMA foreign_keys").rows.at(0).at(0), Variant(std::int64_t{1}));
    auto memory = OpenSession(":memory:");
    // SQLite switches foreign keys on per connection, so an in-memory session is checked as well
    // as one on a file.
    EXPECT_EQ(memory->Execute("PRAGMA foreign_keys").rows.at(0).at(0), Variant(std::int64_t{1}));
  }
  std::filesystem::remove_all(dir);
  // SQLite creates a missing file but not a missing directory.
  EXPECT_THROW(OpenSession("/nonexistent-dir/x.db"), EngineError);
  EXPECT_THROW(OpenSession(""), base::EDatabaseError);
}

// RAISE(ROLLBACK) in the trigger makes SQLite end the whole transaction by itself, without a call
// to Rollback().
TEST(SqliteEngine, ATransactionTheEngineEndsIsNoLongerOpen) {
  auto session = OpenSession(":memory:");
  session->ExecuteScript(
      "CREATE TABLE t (x INTEGER);"
      "CREATE TRIGGER t_no_nine BEFORE INSERT ON t WHEN NEW.x = 9 "
      "BEGIN SELECT RAISE(ROLLBACK, 'nine refused'); END;");
  session->Begin();
  session->Execute("INSERT INTO t VALUES (1)");
  try {
    session->Execute("INSERT INTO t VALUES (9)");
    FAIL();
  } catch (const EngineError& e) {
    // The text given to RAISE arrives unchanged as the message.
    EXPECT_EQ(e.Message(), "nine refused");
    EXPECT_EQ(e.Kind(), ErrorKind::kOther);
  }
  // The session must notice that the engine closed the transaction, or the Begin() below would be
  // refused as nested.
  EXPECT_FALSE(session->InTransaction());
  // The row with 1 went with the transaction, although its own insertion had succeeded.
  EXPECT_TRUE(session->Execute("SELECT x FROM t").rows.empty());
  session->Begin();  // a new one starts cleanly
  session->Rollback();
}

TEST(PostgreSqlEngine, AnUnreachableServerIsAConnectionError) {
  const std::string locator = PgTestServer::Shared().Locator();
  // Cuts the locator at "&port=" and appends port 1 and a user, so that host and database stay the
  // same and nothing is expected to answer.
  const std::string wrong_port =
      locator.substr(0, locator.find("&port=")) + "&port=1" + "&user=postgres";
  try {
    OpenSession(wrong_port);
    FAIL();
  } catch (const EngineError& e) {
    // 08001 is the SQLSTATE for a client that could not establish the connection.
    EXPECT_EQ(e.Info().engine_code, "08001");
    EXPECT_FALSE(e.Message().empty());
  }
  // The login's user replaces the URI's.
  EXPECT_THROW(OpenSession(locator, {"nobody", ""}), EngineError);
  // The same locator with a user the server knows opens, so the refusal above is due to the user
  // name.
  EXPECT_NO_THROW(OpenSession(locator, {"postgres", ""}));
}

}  // namespace
}  // namespace platform::dbserver
