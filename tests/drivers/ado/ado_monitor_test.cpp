// With call monitoring on (SqlMonitor above 0), a statement run on the connection without a
// command names the command it belongs to: first a stand-alone command, then a dataset's
// internal command, with the same text ignoring case.
#include <gtest/gtest.h>

#include <memory>

#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "tests/drivers/ado/ado_backends.h"
#include "tests/drivers/ado/monitor_store.h"

namespace platform::drivers {
namespace {

const bool kMonitorOn = testing::UseSqlMonitorLevel(1);

TEST(AdoMonitorTest, FindsTheCommandOfAStatementRunWithoutOne) {
  ASSERT_TRUE(kMonitorOn);
  testing::TestDatabase database({testing::Via::kMSSQLStandIn, testing::On::kSqlite});
  TADOConnection connection;
  connection.SetConnectionString(database.ConnectionString());
  connection.Open();

  TADOCommand* named = nullptr;
  TCustomADODataSet* dataset = nullptr;
  connection.SetOnWillExecute(
      TWillExecuteEvent([&](TADOConnection*, std::string&, TEventStatus&, TADOCommand* command,
                            TCustomADODataSet* recordset) {
        named = command;
        dataset = recordset;
      }));

  TADOQuery query;  // attached before the command, yet the command is looked at first
  query.SetConnection(&connection);
  query.SQL().SetText("DELETE FROM ADO_ITEM");
  TADOQuery other;
  other.SetConnection(&connection);
  other.SQL().SetText("SELECT CDITEM FROM ADO_ITEM WHERE CDITEM = :CD");
  TADOCommand first;
  first.SetConnection(&connection);
  first.SetCommandText("DELETE FROM ADO_ITEM");
  TADOCommand second;
  second.SetConnection(&connection);
  second.SetCommandText("DELETE FROM ADO_ITEM");

  const struct {
    const char* statement;
    TADOCommand* command;
    TCustomADODataSet* dataset;
  } kCases[] = {
      {"delete from ado_item", &first, nullptr},
      {"select cditem from ado_item where cditem = ?\r\n", &other.Command(), &other},
      {"SELECT CDITEM FROM ADO_ITEM", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    named = nullptr;
    dataset = nullptr;
    try {
      connection.Execute(c.statement);
    } catch (const EADOError&) {
      // The "?" statement has no values; only the notification before it matters here.
    }
    EXPECT_EQ(named, c.command) << c.statement;
    EXPECT_EQ(dataset, c.dataset) << c.statement;
  }

  // A command that leaves the connection is no longer found.
  first.SetConnection(nullptr);
  connection.Execute("DELETE FROM ADO_ITEM");
  EXPECT_EQ(named, &second);
}

}  // namespace
}  // namespace platform::drivers
