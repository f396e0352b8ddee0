// The demo data: the same rows for the same seed, on SQLite and on PostgreSQL, every
// table filled, every foreign key kept; and a failed fill leaves nothing behind.
#include "db/demo_data.h"

#include <gtest/gtest.h>

#include "db/schema.h"
#include "platform/dbserver/engine/engine_error.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace db {
namespace {

using platform::dbserver::EngineError;
using platform::dbserver::OpenSession;
using platform::dbserver::Row;
using platform::dbserver::Session;

using Dump = std::vector<std::pair<std::string, std::vector<Row>>>;

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Every table in a total order: by its key, or (tables without one) by the columns of its
// index, which the demo data never repeats.
Dump DumpAll(Session& session) {
  Dump dump;
  for (const TableDef& t : Schema()) {
    std::vector<std::string> columns;
    for (const ColumnDef& c : t.columns) columns.push_back(c.name);
    const std::vector<std::string>& order = !t.primary_key.empty() ? t.primary_key
                                            : !t.indexes.empty()   ? t.indexes[0].columns
                                                                   : columns;
    dump.emplace_back(
        t.name,
        session.Execute("SELECT " + Join(columns) + " FROM " + t.name + " ORDER BY " + Join(order))
            .rows);
  }
  return dump;
}

Dump Generate(const std::string& locator, std::uint64_t seed) {
  auto session = OpenSession(locator);
  CreateSchema(*session);
  FillDemoData(*session, DemoSize::Tiny(), seed);
  if (session->Kind() == platform::dbserver::EngineKind::kSqlite) {
    EXPECT_TRUE(session->Execute("PRAGMA foreign_key_check").rows.empty());
  }
  return DumpAll(*session);
}

TEST(DemoData, IsTheSameForASeedOnBothEnginesAndFillsEveryTable) {
  const Dump sqlite = Generate(":memory:", 7);
  EXPECT_EQ(Generate(":memory:", 7), sqlite);
  EXPECT_EQ(Generate(platform::dbserver::testing::PgTestServer::Shared().CreateDatabase(), 7),
            sqlite);
  EXPECT_NE(Generate(":memory:", 8), sqlite);
  for (const auto& [table, rows] : sqlite) {
    if (table != "SQLWEBTUNNING") {
      EXPECT_FALSE(rows.empty()) << table;
    }
  }
}

TEST(DemoData, AFailedFillLeavesTheTablesEmpty) {
  auto session = OpenSession(":memory:");
  CreateSchema(*session);
  // A branch already there: the generator's own insert of it is refused halfway.
  session->Execute("INSERT INTO FILIAL (CDFILIAL) VALUES ('0002')");
  EXPECT_THROW(FillDemoData(*session, DemoSize::Tiny(), 7), EngineError);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_TRUE(session->Execute("SELECT * FROM MUNICIPIO").rows.empty());
  EXPECT_EQ(session->Execute("SELECT COUNT(*) FROM FILIAL").rows[0][0].AsInt64(), 1);
}

}  // namespace
}  // namespace db
