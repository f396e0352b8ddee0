// The schema on both engines: the same tables and columns, keys named so that the database
// error translation finds the tables, refusals classified with the constraint's name, and a
// refused row inside a transaction undoing only itself.
#include "db/schema.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/text.h"
#include "platform/dbserver/engine/engine_error.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace db {
namespace {

using platform::base::SameText;
using platform::base::UpperCase;
using platform::base::Variant;
using platform::dbserver::ColumnType;
using platform::dbserver::ConstraintInfo;
using platform::dbserver::ConstraintType;
using platform::dbserver::EngineError;
using platform::dbserver::EngineKind;
using platform::dbserver::ErrorKind;
using platform::dbserver::OpenSession;
using platform::dbserver::Session;

// An in-memory SQLite database lives only as long as its connection, so the returned session must
// stay open for as long as its tables are needed.
std::unique_ptr<Session> OpenEmpty(EngineKind kind) {
  return OpenSession(kind == EngineKind::kPostgreSql
                         ? platform::dbserver::testing::PgTestServer::Shared().CreateDatabase()
                         : ":memory:");
}

// Runs each test once per engine on a session of its own with the schema already created.
// CreateSchema refuses a database that already holds the schema, so SetUp has to start from an
// empty one.
class SchemaTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  void SetUp() override {
    session_ = OpenEmpty(GetParam());
    CreateSchema(*session_);
  }
  // For queries that give one number. The at() calls throw when there is no row or column, which
  // fails the test instead of reading past the end.
  std::int64_t Count(const std::string& sql) {
    return session_->Execute(sql).rows.at(0).at(0).AsInt64();
  }

  std::unique_ptr<Session> session_;
};

// The lambda gives the engine's name as the test suffix, as in
// CreatesEveryTableWithItsColumnsAndDescription/Sqlite; without it the suffix would be a bare
// index.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgreSql),
                         [](const auto& info) {
                           return info.param == EngineKind::kSqlite ? "Sqlite" : "PostgreSql";
                         });

// Maps a declared column kind to the type the session must report for it on both engines. The
// switch has no default, so a compiler that warns about unhandled enumerators can point here when
// a kind is added; until it is mapped, kUnknown comes back and the type comparison shows the gap.
ColumnType Expected(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kText:
      return ColumnType::kText;
    case ColumnKind::kNumber:
      return ColumnType::kFloat;
    case ColumnKind::kInteger:
      return ColumnType::kInteger;
    case ColumnKind::kDateTime:
      return ColumnType::kDateTime;
    case ColumnKind::kBytes:
      return ColumnType::kBytes;
  }
  return ColumnType::kUnknown;
}

TEST_P(SchemaTest, CreatesEveryTableWithItsColumnsAndDescription) {
  for (const TableDef& t : Schema()) {
    std::string columns;
    for (const ColumnDef& c : t.columns) columns += (columns.empty() ? "" : ", ") + c.name;
    // The condition is false for every row, yet the result still describes its columns. The types
    // checked below therefore have to come from the declarations, as there are no values to infer
    // them from.
    const auto r = session_->Execute("SELECT " + columns + " FROM " + t.name + " WHERE 1 = 0");
    // Fatal on purpose: the loop below uses one index for both lists.
    ASSERT_EQ(r.columns.size(), t.columns.size()) << t.name;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      // PostgreSQL folds unquoted names to lower case, so the names can be equal only when case is
      // ignored.
      EXPECT_TRUE(SameText(r.columns[i].name, t.columns[i].name)) << t.name;
      EXPECT_EQ(r.columns[i].type, Expected(t.columns[i].kind))
          << t.name << "." << t.columns[i].name;
    }
  }
  // The description lookup of the error translation, as it is written.
  EXPECT_EQ(
      session_
          ->Execute("SELECT DSTABELABD FROM TABELA WHERE UPPER(NMTABELABD) = $1", {"ITGRADEDISTR"})
          .rows.at(0)
          .at(0),
      Variant("Item da grade de distribui\xE7\xE3o"));
  // One description row per declared table, no more and no fewer.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TABELA"), static_cast<std::int64_t>(Schema().size()));
}

// Compares the constraints the engine lists with the declared ones in both directions: each
// declared one is looked up by name, and the final count leaves no room for extra ones.
TEST_P(SchemaTest, NamesKeysSoThatTheParentKeyNamesItsTable) {
  const std::vector<ConstraintInfo> listed = session_->ListConstraints();
  // The pointer refers into listed, which is const and outlives every use; null means that no
  // constraint has that name.
  const auto find = [&](const std::string& name) -> const ConstraintInfo* {
    for (const ConstraintInfo& c : listed) {
      if (SameText(c.name, name)) return &c;
    }
    return nullptr;
  };
  // Grows by one for each primary key, check and foreign key. A table with a key, one check and
  // two foreign keys adds 4.
  std::size_t declared = 0;
  for (const TableDef& t : Schema()) {
    if (!t.primary_key.empty()) {
      ++declared;
      const ConstraintInfo* pk = find(t.PrimaryKeyName());
      // Has to stop the test here, because pk is dereferenced next.
      ASSERT_NE(pk, nullptr) << t.PrimaryKeyName();
      EXPECT_EQ(pk->type, ConstraintType::kPrimaryKey);
      EXPECT_EQ(pk->columns.size(), t.primary_key.size());
    }
    for (const CheckDef& c : t.checks) {
      ++declared;
      ASSERT_NE(find(c.name), nullptr) << c.name;
    }
    for (const ForeignKeyDef& f : t.foreign_keys) {
      ++declared;
      const ConstraintInfo* fk = find(f.name);
      ASSERT_NE(fk, nullptr) << f.name;
      EXPECT_TRUE(SameText(fk->table, t.name)) << f.name;
      ASSERT_TRUE(SameText(fk->parent_table, f.parent)) << f.name;
      // What the error translation does: the name starts with FK; the parent's key, less
      // its first three characters, is the parent table.
      EXPECT_EQ(UpperCase(fk->name).substr(0, 2), "FK");
      // The parent's key is searched by type and table, not by name, since its name is what is
      // being tested.
      const auto parent_key =
          std::find_if(listed.begin(), listed.end(), [&](const ConstraintInfo& c) {
            return c.type == ConstraintType::kPrimaryKey && SameText(c.table, fk->parent_table);
          });
      ASSERT_NE(parent_key, listed.end()) << f.name;
      // For the parent GRADEDISTR the key is PK_GRADEDISTR; dropping "PK_" leaves GRADEDISTR, the
      // table's name.
      EXPECT_EQ(UpperCase(parent_key->name).substr(3), UpperCase(f.parent)) << f.name;
    }
  }
  // Fails when the engine lists a constraint that the schema does not declare.
  EXPECT_EQ(listed.size(), declared);
}

// One statement that must be refused, with what the exception has to report. An empty constraint
// means that none is named, as for a null in a required column. The parent is filled for foreign
// key refusals alone, and table is then the child's table, even when the statement deletes from
// the parent.
struct Refusal {
  const char* what;
  const char* sql;
  ErrorKind kind;
  const char* constraint;
  const char* table;
  const char* parent;
};

// These rely on the rows that the test below inserts first: branch 0001, grid G1, order P1 with
// item 1, and vehicle V1. Each statement is meant to break a single rule, so that the reported
// constraint is not in doubt. The new items use number 2 to stay clear of the existing item's key,
// and differ from a valid row in just the vehicle or the grid.
const Refusal kRefusals[] = {
    {"grid twice",
     "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR, IDSTATUSGRADE) VALUES ('0001', 'G1', 'A')",
     ErrorKind::kUniqueViolation, "PK_GRADEDISTR", "GRADEDISTR", ""},
    {"item without vehicle",
     "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
     "QTTRANSPITGR) "
     "VALUES ('0001', 'G1', 'P1', '2', NULL, 1)",
     ErrorKind::kNotNullViolation, "", "ITGRADEDISTR", ""},
    {"item on an unknown vehicle",
     "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
     "QTTRANSPITGR) "
     "VALUES ('0001', 'G1', 'P1', '2', 'V9', 1)",
     ErrorKind::kForeignKeyMissingParent, "FK_ITGRADEDISTR_VIATURA", "ITGRADEDISTR", "VIATURA"},
    {"item of an unknown grid",
     "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
     "QTTRANSPITGR) "
     "VALUES ('0001', 'G9', 'P1', '2', 'V1', 1)",
     ErrorKind::kForeignKeyMissingParent, "FK_ITGRADEDISTR_GRADEDISTR", "ITGRADEDISTR",
     "GRADEDISTR"},
    {"transfer to an unknown branch",
     "INSERT INTO PEDIDO (NRPEDIDO, CDFILIAL, CDFILIALPED) VALUES ('P2', '0001', '0009')",
     ErrorKind::kForeignKeyMissingParent, "FK_PEDIDO_FILIAL_2", "PEDIDO", "FILIAL"},
    {"grid deleted with its items",
     "DELETE FROM GRADEDISTR WHERE CDFILIAL = '0001' AND NRGRADEDISTR = 'G1'",
     ErrorKind::kForeignKeyExistingChild, "FK_ITGRADEDISTR_GRADEDISTR", "ITGRADEDISTR",
     "GRADEDISTR"},
    {"item without quantity", "UPDATE ITGRADEDISTR SET QTTRANSPITGR = 0 WHERE NRPEDIDO = 'P1'",
     ErrorKind::kCheckViolation, "CK_ITGRADEDISTR_QTTRANSPITGR", "ITGRADEDISTR", ""},
};

// Parents are inserted before their children, because the foreign keys already apply while the
// script runs. The single item starts with quantity 5, which the loop changes to 6 as the work
// that must survive a refusal.
TEST_P(SchemaTest, ARefusedRowNamesItsConstraintAndUndoesOnlyItself) {
  session_->ExecuteScript(
      "INSERT INTO FILIAL (CDFILIAL) VALUES ('0001');"
      "INSERT INTO TRANSPORT (NRINSJURTRAN, IDTPIJURTRAN) VALUES ('T1', 'J');"
      "INSERT INTO VIATURA (CDVIATURA, NRINSJURTRAN, IDTPIJURTRAN) VALUES ('V1', 'T1', 'J');"
      "INSERT INTO PEDIDO (NRPEDIDO, CDFILIAL) VALUES ('P1', '0001');"
      "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR, IDSTATUSGRADE) VALUES ('0001', 'G1', 'A');"
      "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
      "QTTRANSPITGR) "
      "VALUES ('0001', 'G1', 'P1', '1', 'V1', 5)");
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    // PostgreSQL by itself rejects further statements in a transaction after an error. The counts
    // below can run only if the session has undone the refused statement alone and kept the
    // transaction usable.
    session_->Begin();
    session_->Execute("UPDATE ITGRADEDISTR SET QTTRANSPITGR = 6");  // earlier work
    try {
      session_->Execute(r.sql);
      // Reached when nothing was thrown. It records the failure without leaving the test, so the
      // checks and the rollback still follow.
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.Kind(), r.kind) << e.Message();
      EXPECT_TRUE(SameText(e.Info().constraint, r.constraint)) << e.Info().constraint;
      EXPECT_TRUE(SameText(e.Info().table, r.table)) << e.Info().table;
      EXPECT_TRUE(SameText(e.Info().parent_table, r.parent)) << e.Info().parent_table;
    }
    ASSERT_TRUE(session_->InTransaction());
    // The quantity 6 shows that the earlier update was kept; the counts of 1 after it show that
    // the refused statement neither added nor deleted a row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ITGRADEDISTR WHERE QTTRANSPITGR = 6"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ITGRADEDISTR"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRADEDISTR"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PEDIDO"), 1);
    // Takes the quantity back to 5, so each refusal starts from the same rows.
    session_->Rollback();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ITGRADEDISTR WHERE QTTRANSPITGR = 5"), 1);
}

// The second creation has to fail without a trace: the branch inserted before it remains, no
// transaction is left open, and the descriptions in TABELA are not doubled.
TEST_P(SchemaTest, CreatingTwiceLeavesTheFirstSchemaAsItWas) {
  session_->Execute("INSERT INTO FILIAL (CDFILIAL) VALUES ('0001')");
  EXPECT_THROW(CreateSchema(*session_), EngineError);
  EXPECT_FALSE(session_->InTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FILIAL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TABELA"), static_cast<std::int64_t>(Schema().size()));
}

}  // namespace
}  // namespace db
