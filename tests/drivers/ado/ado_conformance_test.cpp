// The ADO family over every provider: statements with parameters, datasets, transactions
// and the connection's notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "tests/drivers/ado/ado_backends.h"
#include "tests/drivers/ado/monitor_store.h"

namespace platform::drivers {
namespace {

using testing::ProviderCase;
using testing::TestDatabase;

// Call monitoring off: statements run through Execute name no command.
const bool kMonitorOff = testing::UseSqlMonitorLevel(0);

// Gives each test a fresh ADO_ITEM table and one open connection to it, through the provider of
// the current case. Insert and Count both go through the ADO classes, so even the helpers exercise
// the driver.
class AdoConformanceTest : public ::testing::TestWithParam<ProviderCase> {
 protected:
  void SetUp() override {
    // An assertion here stops the setup before anything is opened. The tests that look at reported
    // commands depend on monitoring being off.
    ASSERT_TRUE(kMonitorOff);
    database_ = std::make_unique<TestDatabase>(GetParam());
    connection_.SetConnectionString(database_->ConnectionString());
    connection_.Open();
  }

  // Uses a new command each time, so no value is left over from an earlier row. The check on the
  // result requires the provider to report exactly one affected row.
  void Insert(const base::Variant& cd, const base::Variant& nm, const base::Variant& qt) {
    TADOCommand command;
    command.SetConnection(&connection_);
    command.SetCommandText("INSERT INTO ADO_ITEM (CDITEM, NMITEM, QTITEM) VALUES (:CD, :NM, :QT)");
    command.Parameters().ParamByName("CD").SetValue(cd);
    command.Parameters().ParamByName("NM").SetValue(nm);
    command.Parameters().ParamByName("QT").SetValue(qt);
    EXPECT_EQ(command.Execute(), 1);
  }

  // The CDITEM values a query returns, in its order.
  static std::vector<std::string> Codes(TADOQuery& query) {
    // Opens the query, reads it from the first row to the end and closes it again, so the caller
    // can change values or text and run the same query once more.
    std::vector<std::string> codes;
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      codes.push_back(query.FieldByName("CDITEM").Value().AsString());
    }
    query.Close();
    return codes;
  }

  int Count(const std::string& where) {
    TADOQuery query;
    query.SetConnection(&connection_);
    // The condition is joined into the SQL text as it stands, so it must be a complete SQL
    // expression with its own quotes.
    query.SQL().SetText("SELECT CDITEM FROM ADO_ITEM WHERE " + where);
    // Counts by reading the rows instead of using COUNT(*), which also tests a full pass over the
    // dataset.
    return static_cast<int>(Codes(query).size());
  }

  // Declared before the connection, so it is destroyed after it: the connection is closed before
  // the database directory is removed.
  std::unique_ptr<TestDatabase> database_;
  TADOConnection connection_;
};

TEST_P(AdoConformanceTest, RunsStatementsWithOneParameterPerOccurrence) {
  Insert("A1", "Caixa", 3.5);
  Insert("B2", "Palete", 1.0);
  // A row without a name is there so that a null parameter, compared with it further down, can be
  // seen to match nothing.
  Insert("C3", base::Variant::Null(), 2.0);

  TADOQuery query;
  query.SetConnection(&connection_);
  query.SQL().SetText(
      "SELECT CDITEM, NMITEM, QTITEM FROM ADO_ITEM WHERE CDITEM = :P OR NMITEM = :P");
  ASSERT_EQ(query.Parameters().Count(), 2);  // one per occurrence
  // Both occurrences of :P become a question mark, so the provider can match values only by
  // position. The line break at the end comes from the SQL list, which closes each line with one.
  EXPECT_EQ(query.Command().ProviderCommandText(),
            "SELECT CDITEM, NMITEM, QTITEM FROM ADO_ITEM WHERE CDITEM = ? OR NMITEM = ?\r\n");

  // Each occurrence passes its own value; the caller sets both.
  query.Parameters()[0].SetValue("A1");
  query.Parameters()[1].SetValue("Palete");
  // The statement has no ORDER BY, so the order of the two codes has to come from this setting.
  query.SetIndexFieldNames("CDITEM");
  // A1 is found through its code and B2 through its name, which shows that the two values were not
  // mixed up.
  EXPECT_EQ(Codes(query), (std::vector<std::string>{"A1", "B2"}));
  // An occurrence left without a value is null, and null matches nothing.
  query.Parameters()[1].Clear();
  EXPECT_EQ(Codes(query), (std::vector<std::string>{"A1"}));

  // Re-setting the same text keeps each occurrence's value.
  query.Parameters()[1].SetValue("Palete");
  query.SQL().SetText(query.SQL().Text());
  EXPECT_EQ(query.Parameters()[1].Value().AsString(), "Palete");

  // Rows follow IndexFieldNames; numbers read as float fields while EnableBCD is False.
  query.SQL().SetText("SELECT CDITEM, QTITEM FROM ADO_ITEM");
  // The quantities are 3.5, 1.0 and 2.0 for A1, B2 and C3, so sorting by them puts B2 on the first
  // row.
  query.SetIndexFieldNames("QTITEM");
  query.Open();
  EXPECT_EQ(query.FieldByName("QTITEM").DataType(), data::ftFloat);
  EXPECT_EQ(query.FieldByName("CDITEM").Value().AsString(), "B2");
  query.Close();
}

// The detail query has a parameter named like a field of the master, and it is given no value at
// first. Opening it must take the value from the master's current row.
TEST_P(AdoConformanceTest, TakesOptionsAndMasterValuesWhenOpening) {
  Insert("A1", "Caixa", 3.5);
  Insert("B2", "Palete", 1.0);
  TADOQuery master;
  master.SetConnection(&connection_);
  master.SQL().SetText("SELECT CDITEM FROM ADO_ITEM WHERE CDITEM = 'B2'");
  master.Open();
  data::TDataSource source;
  source.SetDataSet(&master);

  TADOQuery detail;
  detail.SetConnection(&connection_);
  detail.SQL().SetText("SELECT CDITEM, QTITEM FROM ADO_ITEM WHERE CDITEM = :CDITEM");
  detail.SetDataSource(&source);
  // The options are set while the dataset is closed, and the checks after Open look at their
  // effect. With EnableBCD on, the same column that reads as a float elsewhere must arrive as
  // ftBCD.
  detail.SetEnableBCD(true);
  detail.SetLockType(ltReadOnly);
  detail.SetCursorType(ctOpenForwardOnly);
  detail.SetCursorLocation(clUseServer);
  detail.Open();
  EXPECT_EQ(detail.FieldByName("QTITEM").DataType(), data::ftBCD);
  EXPECT_EQ(detail.FieldByName("QTITEM").Value().AsFloat(), 1.0);
  // The count must be right even though a forward-only cursor on the server was asked for.
  EXPECT_EQ(detail.RecordCount(), 1);
  // The read-only lock is what makes the dataset refuse changes.
  EXPECT_FALSE(detail.CanModify());
  EXPECT_EQ(detail.LockType(), ltReadOnly);
  EXPECT_EQ(detail.CursorType(), ctOpenForwardOnly);

  // The master's current row decides at each open; a value of the caller's own wins.
  detail.Close();
  master.SQL().SetText("SELECT CDITEM FROM ADO_ITEM WHERE CDITEM = 'A1'");
  master.Open();
  detail.Open();
  // The master now stands on A1, whose quantity is 3.5, so the value from the first open was not
  // kept.
  EXPECT_EQ(detail.FieldByName("QTITEM").Value().AsFloat(), 3.5);
  detail.Close();
  detail.Parameters()[0].SetValue("B2");
  detail.Open();
  // The master still stands on A1, so only the value set by the caller can have led to B2.
  EXPECT_EQ(detail.FieldByName("CDITEM").Value().AsString(), "B2");
}

TEST_P(AdoConformanceTest, TakesTheValuesOfAParameterList) {
  // The layer above hands its own parameter list over as a whole.
  data::TParams params;
  // The list has the same names as the placeholders in the statement below, but its own types and
  // directions.
  params.CreateParam(data::ftString, "CD", data::ptInput).SetAsString("P1");
  params.CreateParam(data::ftString, "NM", data::ptInput).SetAsString("Copiado");
  params.CreateParam(data::ftFloat, "QT", data::ptInput).SetAsFloat(4.0);
  TADOCommand command;
  command.SetConnection(&connection_);
  command.SetCommandText("INSERT INTO ADO_ITEM (CDITEM, NMITEM, QTITEM) VALUES (:CD, :NM, :QT)");
  command.Parameters().Assign(params);
  // The command had already found three parameters in its text. Assign must replace these and not
  // add to them, which would give six.
  ASSERT_EQ(command.Parameters().Count(), 3);
  // The type comes from the assigned list, as the statement text says nothing about it.
  EXPECT_EQ(command.Parameters()[2].DataType(), data::ftFloat);
  EXPECT_EQ(command.Parameters()[2].Direction(), pdInput);
  EXPECT_EQ(command.Execute(), 1);
  // Reads the row back by both a text and a number, so a value that went to the wrong column would
  // not be found.
  EXPECT_EQ(Count("NMITEM = 'Copiado' AND QTITEM = 4"), 1);
}

TEST_P(AdoConformanceTest, PassesAnEmptyTextAsTheDataSourceTakesIt) {
  // Turning an empty text into null is the layer above's decision; the driver sends it as
  // it is, and only a data source that takes '' for null stores null.
  Insert("E1", "", 1.0);
  Insert("N1", base::Variant::Null(), 1.0);
  Insert("Z1", "0", 1.0);
  // Where an empty text counts as null, E1 and N1 both match, which gives two; elsewhere only N1
  // does.
  EXPECT_EQ(Count("NMITEM IS NULL"), GetParam().EmptyTextIsNull() ? 2 : 1);
  // The text "0" is neither empty nor null, and must be stored as it is on every provider.
  EXPECT_EQ(Count("NMITEM = '0'"), 1);
}

TEST_P(AdoConformanceTest, CommitsAndRollsBackOneLevel) {
  std::vector<TEventStatus> commits;
  // Collects the status of each commit. The list is compared further down, to see which calls
  // raised the event.
  connection_.SetOnCommitTransComplete(
      TConnectErrorEvent([&](TADOConnection*, const TADOError* error, TEventStatus& status) {
        EXPECT_EQ(error, nullptr);
        commits.push_back(status);
      }));
  // The result is the new level, and one is the highest: a second BeginTrans is refused and must
  // leave the first transaction open for the rollback.
  EXPECT_EQ(connection_.BeginTrans(), 1);
  EXPECT_TRUE(connection_.InTransaction());
  EXPECT_THROW(connection_.BeginTrans(), EADOError);
  Insert("R1", "desfeito", 1.0);
  connection_.RollbackTrans();
  EXPECT_EQ(connection_.TransactionLevel(), 0);
  // The row was inserted inside the transaction, so after the rollback it must not be found.
  EXPECT_EQ(Count("CDITEM = 'R1'"), 0);

  connection_.BeginTrans();
  Insert("C1", "gravado", 1.0);
  connection_.CommitTrans();
  EXPECT_FALSE(connection_.InTransaction());
  // One entry means that the rollback before it raised no commit event.
  EXPECT_EQ(commits, std::vector<TEventStatus>{esOK});
  // With no transaction open there is nothing to commit, and this is reported as an error and not
  // passed over.
  EXPECT_THROW(connection_.CommitTrans(), EADOError);

  // Outside a transaction every statement commits by itself: another session sees it.
  TADOConnection other;
  // A second connection to the same database sees only committed work. It finds C1 and not R1,
  // which was rolled back.
  other.SetConnectionString(database_->ConnectionString());
  other.Open();
  TADOQuery query;
  query.SetConnection(&other);
  query.SQL().SetText("SELECT CDITEM FROM ADO_ITEM");
  EXPECT_EQ(Codes(query), std::vector<std::string>{"C1"});
}

TEST_P(AdoConformanceTest, NotifiesAroundStatementsAndReportsFailures) {
  struct Report {
    std::string text;
    TADOCommand* command;
    TCustomADODataSet* dataset;
    TEventStatus status;
    std::string error;
  };
  // Both handlers add to one list, so the order of its entries is the order of the events.
  std::vector<Report> reports;
  connection_.SetOnWillExecute(
      TWillExecuteEvent([&](TADOConnection*, std::string& text, TEventStatus& status,
                            TADOCommand* command, TCustomADODataSet* dataset) {
        // The text is copied into the report, because the handler receives it by reference and
        // only for the time of the call.
        reports.push_back({text, command, dataset, status, ""});
      }));
  connection_.SetOnExecuteComplete(
      TExecuteCompleteEvent([&](TADOConnection*, int, const TADOError* error, TEventStatus& status,
                                TADOCommand* command, TCustomADODataSet* dataset) {
        // The error pointer is null after success, so it must be checked before its description is
        // read.
        reports.push_back({"", command, dataset, status, error ? error->Description : ""});
      }));

  TADOQuery query;
  query.SetConnection(&connection_);
  query.SQL().SetText("SELECT CDITEM FROM ADO_ITEM WHERE CDITEM = :CD");
  query.Parameters()[0].SetValue("X");
  query.Open();
  query.Close();
  // One open gives two reports, one before and one after the statement, and closing the query adds
  // none.
  ASSERT_EQ(reports.size(), 2U);
  // The handler sees the text in the form the provider gets, with a question mark in place of :CD.
  EXPECT_EQ(reports[0].text, "SELECT CDITEM FROM ADO_ITEM WHERE CDITEM = ?\r\n");
  // Comparing addresses shows that the event names the very objects the caller works with, not
  // copies of them.
  EXPECT_EQ(reports[0].command, &query.Command());
  EXPECT_EQ(reports[0].dataset, &query);
  EXPECT_EQ(reports[1].status, esOK);

  reports.clear();
  // A statement that fails must still raise the second event, so that a handler which started
  // something in the first can finish it.
  EXPECT_THROW(connection_.Execute("SELECT NOPE FROM ADO_NOTHING"), EADOError);
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[0].command, nullptr);  // monitoring is off: no command is looked for
  EXPECT_EQ(reports[1].status, esErrorsOccured);
  EXPECT_FALSE(reports[1].error.empty());
  ASSERT_FALSE(connection_.Errors().empty());
  // The same failure is available in two places, the event and the connection's own list, and both
  // must tell it in the same words.
  EXPECT_EQ(connection_.Errors().front().Description, reports[1].error);

  // The connection stays usable after a failed statement.
  EXPECT_EQ(connection_.Execute("DELETE FROM ADO_ITEM"), 0);

  // A handler that cancels keeps the statement from running.
  connection_.SetOnWillExecute(
      TWillExecuteEvent([](TADOConnection*, std::string&, TEventStatus& status, TADOCommand*,
                           TCustomADODataSet*) { status = esCancel; }));
  // The cancelled statement reaches the caller as an exception, so the row count checked inside
  // Insert is never compared.
  EXPECT_THROW(Insert("X1", "cancelado", 1.0), EADOError);
  // The handler must go before the next line, or it would cancel the query that Count runs as
  // well.
  connection_.SetOnWillExecute({});
  EXPECT_EQ(Count("CDITEM = 'X1'"), 0);
}

// Records each event by name as it comes and compares the whole list once at the end, so a
// missing, doubled or misplaced event fails the test.
TEST_P(AdoConformanceTest, ConnectsThroughTheEventsInOrder) {
  TADOConnection connection;
  // No such provider exists, so the connection can open only if the string set later by the
  // handler is the one used.
  connection.SetConnectionString("Provider=Nowhere;Password=sekr");
  std::vector<std::string> events;
  connection.SetBeforeConnect(component::TNotifyEvent([&](component::TObject*) {
    // This handler must run before the connection string is read; otherwise the replacement below
    // would come too late.
    events.push_back("BeforeConnect");
    // The handler still decides which session opens.
    connection.SetConnectionString(database_->ConnectionString());
  }));
  connection.SetOnConnectComplete(
      TConnectErrorEvent([&](TADOConnection*, const TADOError* error, TEventStatus& status) {
        // Success needs both a null error and the status esOK, so a mixed report is recorded as a
        // failure.
        events.push_back(error == nullptr && status == esOK ? "ConnectComplete" : "ConnectFailed");
      }));
  connection.SetAfterConnect(
      component::TNotifyEvent([&](component::TObject*) { events.push_back("AfterConnect"); }));
  connection.SetBeforeDisconnect(
      component::TNotifyEvent([&](component::TObject*) { events.push_back("BeforeDisconnect"); }));
  connection.SetAfterDisconnect(
      component::TNotifyEvent([&](component::TObject*) { events.push_back("AfterDisconnect"); }));

  TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().SetText("SELECT CDITEM FROM ADO_ITEM");
  connection.Open();
  EXPECT_TRUE(connection.Connected());
  query.Open();
  // The open query is listed with its connection, which is how Close can reach it.
  ASSERT_EQ(connection.DataSetCount(), 1);
  EXPECT_EQ(&connection.DataSets(0), &query);
  connection.Close();
  EXPECT_FALSE(query.Active());  // closing the connection closes its datasets
  // OnConnectComplete comes before AfterConnect, so it is the earlier place to learn how the
  // attempt ended.
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "ConnectComplete", "AfterConnect",
                                              "BeforeDisconnect", "AfterDisconnect"}));
}

// The third argument builds the test name from the same text that PrintTo shows for a failed case.
INSTANTIATE_TEST_SUITE_P(Providers, AdoConformanceTest,
                         ::testing::ValuesIn(testing::AllProviderCases()), [](const auto& info) {
                           std::ostringstream name;
                           testing::PrintTo(info.param, &name);
                           return name.str();
                         });

}  // namespace
}  // namespace platform::drivers
