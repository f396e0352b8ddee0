// TXSQLMonitor: what it reports for the statements, errors and connects of its connection,
// on the native kinds (the driver monitor's reports) and on the ADO kinds (texts of its own,
// with the parameter listing); and that a monitor that goes leaves the connection sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/dbserver/counters/counter_procedures.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/ms/ms_sql_monitor.h"
#include "platform/drivers/ora/ora_sql_monitor.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/XDb.h"

namespace xdb::testing {
namespace {

using platform::component::TObject;
using platform::data::TParamType;
using platform::drivers::tfConnect;
using platform::drivers::tfError;
using platform::drivers::tfQExecute;
using platform::drivers::tfQPrepare;

// One notification as received. The sender is a borrowed pointer that the tests compare by
// address; the text is copied, so it stays readable after the event.
struct Report {
  TObject* sender;
  std::string text;
  TDATraceFlag flag;
};

// Collects what a monitor reports.
class Reports {
 public:
  // The handler keeps a pointer to this object, so it is valid while the object lives and stays
  // where it is. Several tests read the reports after the monitor is gone, which works because the
  // list is held here.
  TOnSQLEvent Handler() {
    return TOnSQLEvent([this](TObject* sender, const std::string& text, TDATraceFlag flag) {
      all.push_back({sender, text, flag});
    });
  }
  // Returns copies in the order of arrival, so a result does not change when further reports come
  // in. The order between different flags has to be read from all.
  std::vector<Report> Of(TDATraceFlag flag) const {
    std::vector<Report> found;
    for (const Report& r : all) {
      if (r.flag == flag) found.push_back(r);
    }
    return found;
  }
  std::vector<Report> all;
};

// A connection that connects with the connect string of the id it was last switched to.
class Connection {
 public:
  // Installs the handler first and selects the server type last. The handler captures this, so the
  // object must not be moved or copied while the connection can still call it.
  explicit Connection(std::string id) {
    connection.SetBeforeConnect(platform::component::TNotifyEvent([this](TObject*) {
      // Evaluated at each connect, not at construction: a test can set connect_string or call
      // Switch afterwards and the next connect uses the new value. A non-empty connect_string wins
      // over the id's.
      connection.SetConnectString(connect_string.empty() ? settings::GetConnectString(id_)
                                                         : connect_string);
    }));
    Switch(std::move(id));
  }
  void Switch(std::string id) {
    // Stores the id before the type is selected, so that a connect from here on reads the string
    // belonging to the new kind.
    id_ = std::move(id);
    connection.SelectServerType(id_);
  }

  TXConnection connection;
  std::string connect_string;  // instead of the id's, when set

 private:
  std::string id_;
};

class MonitorTest : public ::testing::Test {
 protected:
  // Both derived fixtures inherit this, and GoogleTest runs it once for each suite that has tests
  // to run. The settings are needed because Connection looks up its connect string there.
  static void SetUpTestSuite() {
    LoadXDbTestSettings(TestConnType());
    platform::dbserver::counters::RegisterCounterProcedures();
  }
};

class AdoMonitorTest : public MonitorTest {
 protected:
  void SetUp() override {
    // A binary holds one driver family, so the tests of the other are skipped. GTEST_SKIP in SetUp
    // keeps the test body from running.
    if (NativeKinds()) GTEST_SKIP() << "the ADO kinds compose their own reports";
  }
};

class NativeMonitorTest : public MonitorTest {
 protected:
  void SetUp() override {
    if (!NativeKinds()) GTEST_SKIP() << "the native kinds report through the driver monitor";
  }
};

// --- The parameter listing

TEST_F(MonitorTest, ParameterListingOfEachKindOfDriverObject) {
  // Works without a connection: ServerTypeChanged alone gives each component its driver object,
  // and the listing is a function of that object and the statement text.
  TXQuery query;
  query.ServerTypeChanged(xdtADO_Oracle);
  query.Params()
      .CreateParam(platform::data::ftString, "P_NOME", platform::data::ptInput)
      .SetAsString("VIATURA");
  // Never given a value, so it must be listed as NULL; P_VAZIO below holds an empty text and must
  // be listed with nothing after "Valor: ". Together they pin down that null and empty stay
  // distinct in the listing.
  query.Params().CreateParam(platform::data::ftString, "P_NULO", platform::data::ptInput);
  query.Params()
      .CreateParam(platform::data::ftString, "P_VAZIO", platform::data::ptInput)
      .SetAsString("");
  query.Params()
      .CreateParam(platform::data::ftInteger, "P_NUM", platform::data::ptInput)
      .SetAsInteger(7);
  // Has a driver object but no parameters, to show that a marker in the text is not enough for a
  // listing.
  TXQuery no_params;
  no_params.ServerTypeChanged(xdtADO_Oracle);
  // Set to the SQL Server kind while the query uses the Oracle kind; the form of the listing is
  // the same.
  TXCommand command;
  command.ServerTypeChanged(xdtADO_MSSQL);
  command.Params()
      .CreateParam(platform::data::ftString, "P_X", platform::data::ptInput)
      .SetAsString("a");
  TXStoredProc proc;
  proc.ServerTypeChanged(xdtADO_MSSQL);
  // The order matters: the names are built from the numeric values, and the expected text pairs P0
  // with Unknown, P1 with Input, up to P4 with Return.
  const TParamType types[] = {platform::data::ptUnknown, platform::data::ptInput,
                              platform::data::ptOutput, platform::data::ptInputOutput,
                              platform::data::ptResult};
  for (TParamType type : types) {
    proc.Params().CreateParam(platform::data::ftString, "P" + std::to_string(type), type);
  }
  // Its parameter exists at the driver level only. The listing must come out empty, since there is
  // no XDb component behind the dataset to take names and values from.
  platform::drivers::TADOQuery foreign;  // an ADO dataset of no XDb component
  foreign.Parameters().CreateParameter("P_Y", platform::data::ftString, platform::drivers::pdInput);

  // The component is the driver object that a notification would carry as its sender, not the XDb
  // component; one case passes the latter on purpose and expects nothing.
  struct Case {
    const char* name;
    const TObject* component;
    std::string text;
    std::string expected;
  };
  // For queries and commands the listing needs both a "?" in the text and parameters on the
  // component. The procedure case has no marker and is listed all the same, with the direction of
  // each parameter. Numbering starts at 0.
  const Case cases[] = {
      {"query", query.Query(), "SELECT 1 FROM T WHERE A = ? AND B = ? AND C = ? AND D = ?",
       "Parametros: \r\n"
       "   No.: 0 - Nome: P_NOME - Valor: VIATURA\r\n"
       "   No.: 1 - Nome: P_NULO - Valor: NULL\r\n"
       "   No.: 2 - Nome: P_VAZIO - Valor: \r\n"
       "   No.: 3 - Nome: P_NUM - Valor: 7\r\n"},
      {"query text without markers", query.Query(), "SELECT 1 FROM T", ""},
      {"query without parameters", no_params.Query(), "SELECT 1 FROM T WHERE A = ?", ""},
      {"command", command.Command(), "UPDATE T SET A = ?",
       "Parametros: \r\n   No.: 0 - Nome: P_X - Valor: a\r\n"},
      {"procedure", proc.StoredProc(), "GRADE.NOVO_CODIGO",
       "Parametros: \r\n"
       "   No.: 0 (Unknown) - Nome: P0 - Valor: NULL\r\n"
       "   No.: 1 (Input)   - Nome: P1 - Valor: NULL\r\n"
       "   No.: 2 (OutPut)  - Nome: P2 - Valor: NULL\r\n"
       "   No.: 3 (In/Out)  - Nome: P3 - Valor: NULL\r\n"
       "   No.: 4 (Return)  - Nome: P4 - Valor: NULL\r\n"},
      {"dataset of no XDb component", &foreign, "SELECT 1 FROM T WHERE A = ?", ""},
      {"the XDb component itself", &query, "SELECT 1 FROM T WHERE A = ?", ""},
      {"no component", nullptr, "SELECT 1 FROM T WHERE A = ?", ""},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one wrong form does not hide the result of the remaining
    // cases.
    EXPECT_EQ(TXSQLMonitor::ParameterListing(c.component, c.text), c.expected) << c.name;
  }
}

// --- ADO kinds

TEST_F(AdoMonitorTest, StatementWithoutMarkersIsReportedAsItsTextAndALineBreak) {
  Connection db(kOracleOnSqlite);
  TXCommand command;
  command.SetConnection(&db.connection);
  command.SQL().SetText("UPDATE TABELA SET DSTABELABD = DSTABELABD WHERE 1 = 0");
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT COUNT(*) N FROM TABELA");
  // Connected before the monitor is attached, so the connect is not among the reports and the
  // count of four below is exact.
  db.connection.SetConnected(true);
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);
  // The ADO kinds have no driver monitor; what is reported here is composed by TXSQLMonitor
  // itself.
  EXPECT_EQ(monitor.DriverMonitor(), nullptr);

  // One execution and one opening give two reports each, a prepare followed by an execute, hence
  // four in this order.
  command.Execute();
  query.Open();

  // The text is the statement list's, which ends with a line break of its own.
  const std::string update = "UPDATE TABELA SET DSTABELABD = DSTABELABD WHERE 1 = 0\r\n\r\n";
  const std::string select = "SELECT COUNT(*) N FROM TABELA\r\n\r\n";
  // Fatal, because the checks below index the list up to 3.
  ASSERT_EQ(reports.all.size(), 4u);
  EXPECT_EQ(reports.all[0].flag, tfQPrepare);
  EXPECT_EQ(reports.all[0].text, update);
  // The sender is the driver object inside the component, so a listener cannot compare it with the
  // TXCommand itself.
  EXPECT_EQ(reports.all[0].sender, command.Command());
  EXPECT_EQ(reports.all[1].flag, tfQExecute);
  EXPECT_EQ(reports.all[1].text, update);
  EXPECT_EQ(reports.all[2].flag, tfQPrepare);
  EXPECT_EQ(reports.all[2].text, select);
  EXPECT_EQ(reports.all[2].sender, query.Query());
  EXPECT_EQ(reports.all[3].flag, tfQExecute);
  EXPECT_EQ(reports.all[3].text, select);
}

// A statement run on the ADO connection itself comes without a command object while call
// monitoring is off: it is reported with its own text and no component.
TEST_F(AdoMonitorTest, StatementWithoutCommandObjectIsReportedWithoutComponent) {
  Connection db(kOracleOnSqlite);
  db.connection.SetConnected(true);
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);

  // Bypasses TXCommand and TXQuery. The text therefore comes straight from this string, not from a
  // statement list, and carries one line break in the report instead of two.
  db.connection.ADOConnection()->Execute("UPDATE TABELA SET DSTABELABD = DSTABELABD WHERE 1 = 0");

  ASSERT_EQ(reports.all.size(), 2u);
  for (const Report& r : reports.all) {
    // The handler has to cope with a null sender; ParameterListing gives an empty text for it, so
    // nothing follows the statement.
    EXPECT_EQ(r.sender, nullptr);
    EXPECT_EQ(r.text, "UPDATE TABELA SET DSTABELABD = DSTABELABD WHERE 1 = 0\r\n");
  }
  EXPECT_EQ(reports.all[0].flag, tfQPrepare);
  EXPECT_EQ(reports.all[1].flag, tfQExecute);
}

// The statement is written with named parameters but reported with a "?" for each, which is also
// the mark that makes the listing appear. The listing follows the order of the parameters and
// gives the names that the text has lost.
TEST_F(AdoMonitorTest, StatementIsReportedInTheProvidersFormWithItsParameters) {
  Connection db(kMssqlOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText(
      "SELECT NMTABELABD FROM TABELA WHERE NMTABELABD = :P_NOME OR "
      "DSTABELABD = :P_DS");
  // P_DS is deliberately left without a value, so the expected text shows one set and one null
  // parameter.
  query.ParamByName("P_NOME").SetAsString("VIATURA");
  db.connection.SetConnected(true);
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);

  query.Open();

  const std::string expected =
      "SELECT NMTABELABD FROM TABELA WHERE NMTABELABD = ? OR DSTABELABD = ?\r\n\r\n"
      "Parametros: \r\n"
      "   No.: 0 - Nome: P_NOME - Valor: VIATURA\r\n"
      "   No.: 1 - Nome: P_DS - Valor: NULL\r\n";
  // The size is asserted before the element is read, and the prepare and the execute must carry
  // the same full text, listing included.
  ASSERT_EQ(reports.Of(tfQPrepare).size(), 1u);
  EXPECT_EQ(reports.Of(tfQPrepare)[0].text, expected);
  ASSERT_EQ(reports.Of(tfQExecute).size(), 1u);
  EXPECT_EQ(reports.Of(tfQExecute)[0].text, expected);
}

// Runs for both dialects with fresh objects in each pass, since the procedure report must not
// depend on the server kind.
TEST_F(AdoMonitorTest, StoredProcedureListsItsOutputParameter) {
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    SCOPED_TRACE(id);
    Connection db(id);
    TXStoredProc proc;
    proc.SetConnection(&db.connection);
    // An input, an output and another input parameter, so the listing has to tell directions apart
    // within one call.
    proc.Params()
        .CreateParam(platform::data::ftString, "P_CONTADOR", platform::data::ptInput)
        .SetAsString("GRADEDISTR0001");
    proc.Params().CreateParam(platform::data::ftString, "P_SEQUENCIAL", platform::data::ptOutput);
    proc.Params()
        .CreateParam(platform::data::ftFloat, "P_QTDE", platform::data::ptInput)
        .SetAsFloat(1);
    db.connection.SetConnected(true);
    proc.SetStoredProcName("NOVO_CODIGO");
    Reports reports;
    TXSQLMonitor monitor;
    monitor.SetOnSQL(reports.Handler());
    monitor.SetConnection(&db.connection);

    proc.ExecProc();

    ASSERT_EQ(reports.Of(tfQPrepare).size(), 1u);
    // Copied out, because Of returns a temporary list that is gone at the end of the statement.
    const Report report = reports.Of(tfQPrepare)[0];
    EXPECT_EQ(report.sender, proc.StoredProc());
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
    // reported name carries the prefix GRADE although the component was given just NOVO_CODIGO.
    EXPECT_EQ(report.text.rfind("GRADE.NOVO_CODIGO\r\nParametros: \r\n", 0), 0u) << report.text;
    EXPECT_NE(report.text.find(" (Input)   - Nome: P_CONTADOR - Valor: GRADEDISTR0001\r\n"),
              std::string::npos)
        << report.text;
    // The prepare report is made before the procedure runs, so the output parameter is still NULL
    // in it; the last check of the loop shows that the run then filled it. The searched text
    // begins after the number, which leaves the position unchecked.
    EXPECT_NE(report.text.find(" (OutPut)  - Nome: P_SEQUENCIAL - Valor: NULL\r\n"),
              std::string::npos)
        << report.text;
    EXPECT_FALSE(proc.ParamByName("P_SEQUENCIAL").IsNull());
  }
}

// A failure ends the sequence early: a prepare, then an error in place of the execute. The error
// text must be the provider's own description, taken from the exception for comparison.
TEST_F(AdoMonitorTest, FailingStatementReportsPrepareThenTheProvidersDescription) {
  Connection db(kOracleOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT NADA FROM TABELA_QUE_NAO_EXISTE");
  db.connection.SetConnected(true);
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);

  std::string description;
  try {
    query.Open();
    // Reached when no exception came; FAIL returns from the test, so the checks below do not run
    // with an empty description.
    FAIL() << "the statement ran";
  } catch (const platform::drivers::EADOError& e) {
    description = e.Errors().front().Description;
  }
  // Guards the comparison further down: two empty texts would be equal and prove nothing.
  ASSERT_FALSE(description.empty());
  // Exactly two reports, so neither an execute nor a second error report slips in.
  ASSERT_EQ(reports.all.size(), 2u);
  EXPECT_EQ(reports.all[0].flag, tfQPrepare);
  EXPECT_EQ(reports.all[0].text, "SELECT NADA FROM TABELA_QUE_NAO_EXISTE\r\n\r\n");
  EXPECT_EQ(reports.all[1].flag, tfError);
  EXPECT_EQ(reports.all[1].text, description);
  EXPECT_EQ(reports.all[1].sender, query.Query());
}

// Covers the successful and the refused connect, as the connect string could reach the report
// through either the connect text or the error text.
TEST_F(AdoMonitorTest, ConnectReportNeverShowsThePassword) {
  struct Case {
    const char* name;
    std::string connect_string;  // empty: the settings'
    TDATraceFlag flag;
  };
  // The refused case names a data source path that does not exist and puts the password into the
  // connect string itself, so the search below has something to find if it leaks into the report.
  const Case cases[] = {
      {"connected", "", tfConnect},
      {"refused",
       std::string("Provider=GradeOracle;Data Source=/nao/existe/demo.db;User ID=grade;"
                   "Password=") +
           kPassword,
       tfError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case, so the second does not start out connected and holds no
    // hooks from the first.
    Connection db(kOracleOnSqlite);
    db.connect_string = c.connect_string;
    Reports reports;
    TXSQLMonitor monitor;
    monitor.SetOnSQL(reports.Handler());
    // Attached before the connect, unlike in the statement tests, because the connect is the event
    // under test.
    monitor.SetConnection(&db.connection);
    if (c.flag == tfError) {
      EXPECT_ANY_THROW(db.connection.SetConnected(true));
    } else {
      db.connection.SetConnected(true);
    }
    // One report per attempt, with the connection's driver object as its sender in both outcomes.
    ASSERT_EQ(reports.all.size(), 1u);
    EXPECT_EQ(reports.all[0].flag, c.flag);
    EXPECT_EQ(reports.all[0].sender, db.connection.DriverConnection());
    EXPECT_EQ(reports.all[0].text.find(kPassword), std::string::npos) << reports.all[0].text;
    if (c.flag == tfConnect) {
      // Shows that the rest of the connect string is still reported; without this an empty text
      // would pass the password check.
      EXPECT_NE(reports.all[0].text.find("Provider=GradeOracle"), std::string::npos);
      EXPECT_NE(reports.all[0].text.find("User ID=grade"), std::string::npos);
    }
  }
}

// The hosting layer makes a monitor per call: one that goes must leave the connection
// without handlers that call into it, and the connection's own error forwarding working.
TEST_F(AdoMonitorTest, MonitorThatGoesHandsTheNotificationsBack) {
  Connection db(kOracleOnSqlite);
  int errors = 0;
  // The application's own error handler. The counter tells whether errors still reach it while
  // monitors come and go: 1 after the first failure, 2 after the last.
  db.connection.SetOnError(TDAConnectionErrorEvent(
      [&errors](TObject*, platform::drivers::EDAError&, bool&) { ++errors; }));
  TXQuery bad;
  bad.SetConnection(&db.connection);
  bad.SQL().SetText("SELECT NADA FROM TABELA_QUE_NAO_EXISTE");
  TXQuery good;
  good.SetConnection(&db.connection);
  good.SQL().SetText("SELECT COUNT(*) N FROM TABELA");
  db.connection.SetConnected(true);

  Reports first_reports;
  // Held by pointer so that the test can choose the moment of destruction; the Reports objects
  // outlive the monitors and can be read afterwards.
  auto first = std::make_unique<TXSQLMonitor>();
  first->SetOnSQL(first_reports.Handler());
  first->SetConnection(&db.connection);
  EXPECT_THROW(bad.Open(), platform::base::EDatabaseError);
  EXPECT_EQ(errors, 1);  // still told while a monitor listens
  EXPECT_EQ(first_reports.Of(tfError).size(), 1u);

  // A second monitor overlapping the first, then both gone in the order they came.
  Reports second_reports;
  auto second = std::make_unique<TXSQLMonitor>();
  second->SetOnSQL(second_reports.Handler());
  second->SetConnection(&db.connection);
  // The older monitor goes while the newer one still listens. If it simply put back the handlers
  // it had found, it would cut off the second, and the execute count checked below would be 0.
  first.reset();
  good.Open();
  good.Close();
  EXPECT_EQ(second_reports.Of(tfQExecute).size(), 1u);
  // Still zero: the statement ran after the first monitor was gone, and nothing reached its
  // handler.
  EXPECT_EQ(first_reports.Of(tfQExecute).size(), 0u);
  // With the last monitor gone the connection must run statements and forward errors by itself,
  // which the calls below try with both a good and a bad statement.
  second.reset();

  good.Open();
  good.Close();
  EXPECT_THROW(bad.Open(), platform::base::EDatabaseError);
  EXPECT_EQ(errors, 2);
  // Unchanged from before the reset, so the second opening of the good statement was not reported
  // to a monitor that no longer exists.
  EXPECT_EQ(second_reports.Of(tfQExecute).size(), 1u);
}

// The monitor is attached once and must follow two changes without being told: the connection
// swapping its driver connection, and later its own move to another TXConnection.
TEST_F(AdoMonitorTest, MonitorFollowsItsConnectionToAnotherKindAndAnotherConnection) {
  Connection db(kOracleOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT COUNT(*) N FROM TABELA");
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);

  db.Switch(kMssqlOnSqlite);  // a new ADO connection replaces the hooked one
  db.connection.SetConnected(true);
  query.Open();
  query.Close();
  // Exactly one of each shows that the hooks were set on the new driver connection, and not set
  // twice.
  EXPECT_EQ(reports.Of(tfConnect).size(), 1u);
  EXPECT_EQ(reports.Of(tfQExecute).size(), 1u);

  Connection other(kOracleOnSqlite);
  monitor.SetConnection(&other.connection);
  // The old connection is still open and usable; the execute count must stay at 1, which shows
  // that the monitor took its hooks off when it left.
  query.Open();  // on the connection the monitor left
  query.Close();
  EXPECT_EQ(reports.Of(tfQExecute).size(), 1u);
  other.connection.SetConnected(true);
  // The second connect report comes from the other connection, so the monitor both let go of the
  // first and took hold of the second.
  EXPECT_EQ(reports.Of(tfConnect).size(), 2u);
}

// --- Native kinds

TEST_F(NativeMonitorTest, DriverMonitorReportsArePassedOn) {
  Connection db(kOracleOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT COUNT(*) N FROM TABELA WHERE NMTABELABD <> :P_NOME");
  query.ParamByName("P_NOME").SetAsString("X");
  Reports reports;
  TXSQLMonitor monitor;
  monitor.SetOnSQL(reports.Handler());
  monitor.SetConnection(&db.connection);
  // The class of the driver monitor follows the server type of the connection, here the Oracle
  // one, and it exists before the connection is opened.
  ASSERT_NE(dynamic_cast<platform::drivers::TOraSQLMonitor*>(monitor.DriverMonitor()), nullptr);
  EXPECT_EQ(monitor.DriverMonitor()->Name(), "SQLMonitor");
  EXPECT_TRUE(monitor.DriverMonitor()->Active());

  // Connected after the monitor is attached, so the connect report is part of what is checked.
  db.connection.SetConnected(true);
  query.Open();
  query.Close();

  ASSERT_EQ(reports.Of(tfConnect).size(), 1u);
  EXPECT_EQ(reports.Of(tfConnect)[0].text.find(kPassword), std::string::npos);
  // Fatal, since back() on an empty list below would be undefined.
  ASSERT_FALSE(reports.Of(tfQExecute).empty());
  // Compares the beginning alone, the 20 characters "SELECT COUNT(*) N FR", again as a prefix test
  // with rfind at 0. The rest of the text is left to the driver's monitor, which may present the
  // parameter in its own way.
  EXPECT_EQ(reports.Of(tfQExecute).back().text.rfind(query.SQL().Text().substr(0, 20), 0), 0u)
      << reports.Of(tfQExecute).back().text;

  // A switch of kind rebuilds the driver monitor for the other family.
  db.Switch(kMssqlOnSqlite);
  ASSERT_NE(dynamic_cast<platform::drivers::TMSSQLMonitor*>(monitor.DriverMonitor()), nullptr);
  // The list keeps the reports from the Oracle run, so the growth is measured against this count
  // instead of testing for a non-empty list. The exact number of new reports is not fixed.
  const std::size_t before = reports.Of(tfQExecute).size();
  db.connection.SetConnected(true);
  query.Open();
  EXPECT_GT(reports.Of(tfQExecute).size(), before);
}

// A monitor without a handler must be harmless to the statements that run under it, and a handler
// given later must take effect without attaching the monitor again.
TEST_F(NativeMonitorTest, MonitorWithoutHandlerReportsNothingUntilGivenOne) {
  Connection db(kMssqlOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT COUNT(*) N FROM TABELA");
  TXSQLMonitor monitor;
  monitor.SetConnection(&db.connection);
  // The driver monitor is created on attaching to the connection and does not wait for a handler.
  ASSERT_NE(monitor.DriverMonitor(), nullptr);
  db.connection.SetConnected(true);
  // Runs with the monitor attached and no handler set; the test passes this point if the missing
  // handler is tolerated.
  query.Open();
  query.Close();

  // Created after the first run, so what it holds at the end can come from the second opening
  // alone.
  Reports reports;
  monitor.SetOnSQL(reports.Handler());
  query.Open();
  EXPECT_FALSE(reports.Of(tfQExecute).empty());
}

}  // namespace
}  // namespace xdb::testing
