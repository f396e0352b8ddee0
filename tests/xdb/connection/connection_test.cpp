// TXConnection: the server type from the settings, the connect data per kind, switching
// kinds with the registered datasets, transactions, errors and events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"
#include "platform/component/class_registry.h"
#include "platform/component/data_module.h"
#include "platform/component/reader.h"
#include "platform/drivers/common/da_error.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/x_connection.h"

namespace xdb::testing {
namespace {

namespace component = platform::component;
namespace drivers = platform::drivers;

// A statement component that records how the connection drives it. The connection's side
// of the protocol is what these tests check; the real components have their own tests.
class RecordingDataSet : public TXDataSet {
 public:
  // The function-local static builds the class description once, on first use, and both this
  // function and ClassInfo() hand out that same object. The empty lambda publishes no members of
  // its own.
  static const component::TClassInfo& StaticClassInfo() {
    static const component::TClassInfo info =
        component::DefineClass<RecordingDataSet, TXDataSet>("TRecordingDataSet",
                                                            [](auto&) {});
    return info;
  }
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Stores the new type itself, which is what lets a test compare the dataset's ServerType() with
  // the connection's after a switch. A call that arrives while the component is loading returns
  // first and leaves no entry in calls.
  void ServerTypeChanged(TXDBType new_type) override {
    if (IsLoading()) return;
    SetOwnServerType(new_type);
    calls.push_back("ServerTypeChanged");
  }
  void ApplyConnection() override {
    if (IsLoading()) return;
    // Recorded before the throw, so a refused attach still shows in calls, while attached_to keeps
    // the driver of the last attach that worked.
    calls.push_back("ApplyConnection");
    if (fail_apply) throw platform::base::Exception("cannot attach");
    attached_to = Connection() != nullptr ? Connection()->DriverConnection() : nullptr;
  }
  // Only records the call. attached_to is left as it was, so after a release it may point at a
  // driver object that is gone; compare it, never dereference it.
  void ReleaseDriverObject() override { calls.push_back("ReleaseDriverObject"); }

  std::vector<std::string> calls;
  bool fail_apply = false;
  component::TComponent* attached_to = nullptr;
};

class ConnectionTest : public ::testing::Test {
 protected:
  // gtest runs this once before the first test of the suite, so the tests share one set of loaded
  // settings. Whatever a test changes outside its own connection it has to undo itself.
  static void SetUpTestSuite() { LoadXDbTestSettings(TestConnType()); }

  // A BeforeConnect handler as the data modules have one: the connect string of the id.
  static void ConnectFromSettings(TXConnection& connection, std::string id) {
    // The id is captured by value and may go away after this call, but the connection is captured
    // by reference and must outlive the handler. The connect string is looked up when the
    // connection opens, not when the handler is installed.
    connection.SetBeforeConnect(
        component::TNotifyEvent([&connection, id](component::TObject*) {
          connection.SetConnectString(settings::GetConnectString(id));
        }));
  }

  // Runs a statement straight on the driver connection.
  static void RunOnDriver(TXConnection& connection, const std::string& text) {
    // The branch follows the driver object that exists: a null NativeConnection() means the ADO
    // kind, whose statements go through ADOConnection().
    if (auto* native = connection.NativeConnection()) {
      native->ExecSQL(text);
    } else {
      connection.ADOConnection()->Execute(text);
    }
  }

  // gtest constructs a new fixture for each test after SetUpTestSuite, so this is read with the
  // settings already loaded. It chooses the expected values: a native run expects xdtCR_Oracle
  // where an ADO run expects xdtADO_Oracle.
  const bool native_ = NativeKinds();
};

TEST_F(ConnectionTest, ServerTypeComesFromTheSettingsOfTheId) {
  EXPECT_EQ(ServerTypeFromSettings(kOracleOnSqlite), native_ ? xdtCR_Oracle : xdtADO_Oracle);
  EXPECT_EQ(ServerTypeFromSettings(kMssqlOnSqlite), native_ ? xdtCR_MSSQL : xdtADO_MSSQL);
  // "Oracle" is not "ORACLE": the texts compare exactly.
  EXPECT_EQ(ServerTypeFromSettings(kMixedCaseOracle), native_ ? xdtCR_MSSQL : xdtADO_MSSQL);
  // An empty id is the calling thread's id, "211" when it is bound to none.
  EXPECT_EQ(ServerTypeFromSettings(""), ServerTypeFromSettings(kOracleOnSqlite));
  // With the thread bound, the empty id stands for kMssqlOnSqlite. The connection below has to be
  // constructed inside the binding, because it is given no id and takes its type from the
  // thread's.
  settings::BindThreadConnectionId(settings::CurrentThreadId(), kMssqlOnSqlite);
  EXPECT_EQ(ServerTypeFromSettings(""), ServerTypeFromSettings(kMssqlOnSqlite));
  TXConnection connection;
  EXPECT_EQ(connection.ServerType(), ServerTypeFromSettings(kMssqlOnSqlite));
  // The binding belongs to the thread and not to the connection, so without this line it would
  // carry over into later tests. The checks above are EXPECTs, which continue after a failure; an
  // ASSERT there could return before the unbinding.
  settings::UnbindThreadConnectionId(settings::CurrentThreadId());
}

TEST_F(ConnectionTest, TheStoredServerTypeOfADescriptionHasNoEffect) {
  // The reader creates objects from the class names in the text, so TXConnection has to be
  // registered before the description is read.
  component::RegisterClass<TXConnection>();
  component::TDataModule module;
  component::ReadComponent(module,
                           "object dtmTeste: TDataModule\n"
                           "  object adcTeste: TXConnection\n"
                           "    ServerType = xdtADO_MSSQL\n"
                           "  end\n"
                           "end\n",
                           "dtmTeste");
  auto* connection = dynamic_cast<TXConnection*>(module.FindComponent("adcTeste"));
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->ServerType(), ServerTypeFromSettings(""));
  // The setter is as powerless as the stored property: the type still equals what the settings
  // give for the empty id, and the driver connection is in place under its fixed name.
  connection->SetServerType(xdtADO_MSSQL);
  EXPECT_EQ(connection->ServerType(), ServerTypeFromSettings(""));
  EXPECT_EQ(connection->DriverConnection()->Name(), "Connection");
}

TEST_F(ConnectionTest, ConnectsThroughBeforeConnectWithTheDriverAsSender) {
  TXConnection connection;
  std::vector<std::string> events;
  auto record = [&](const char* name) {
    // A wrong sender changes the recorded text instead of failing here, so the one comparison at
    // the end checks the order, the number and the sender of the events together.
    return component::TNotifyEvent([&events, &connection, name](component::TObject* sender) {
      events.push_back(std::string(name) +
                       (sender == connection.DriverConnection() ? "" : " (other sender)"));
    });
  };
  connection.SetAfterConnect(record("AfterConnect"));
  connection.SetBeforeDisconnect(record("BeforeDisconnect"));
  connection.SetAfterDisconnect(record("AfterDisconnect"));
  connection.SetBeforeConnect(component::TNotifyEvent([&](component::TObject* sender) {
    events.push_back(sender == connection.DriverConnection() ? "BeforeConnect" : "?");
    connection.SetConnectString(settings::GetConnectString(kOracleOnSqlite));
  }));

  connection.SetConnected(true);
  EXPECT_TRUE(connection.Connected());
  while (connection.Connected()) connection.SetConnected(false);
  // The loop may ask for the disconnect more than once, but the list must hold a single pair of
  // disconnect events. Closing before the end also matters because events is destroyed before
  // connection, and a handler running after that would write to a dead vector.
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "AfterConnect",
                                              "BeforeDisconnect", "AfterDisconnect"}));
}

TEST_F(ConnectionTest, AFailedConnectPropagatesAndLeavesTheConnectionClosed) {
  TXConnection connection;
  connection.SetBeforeConnect(component::TNotifyEvent([&](component::TObject*) {
    // Connect data that name no server: every kind refuses them.
    connection.SetConnectString(native_ ? "grade/segredo" : "Provider=GradeOracle;User ID=grade");
  }));
  int errors_seen = 0;
  connection.SetOnError(
      TDAConnectionErrorEvent([&](component::TObject*, drivers::EDAError&, bool&) {
        ++errors_seen;
      }));
  EXPECT_THROW(connection.SetConnected(true), platform::base::EDatabaseError);
  EXPECT_FALSE(connection.Connected());
  // The native kinds report the refused connect through OnError once and keep its code. The ADO
  // kind leaves LastErrorCode() at 0; how often OnError ran is not checked there.
  if (native_) {
    EXPECT_EQ(errors_seen, 1);
    EXPECT_EQ(connection.LastErrorCode(), 12154);  // ORA-12154: no server named
  } else {
    EXPECT_EQ(connection.LastErrorCode(), 0);
  }
}

TEST_F(ConnectionTest, MssqlConnectStringWithoutProviderIsClearedWhenSettingsAreApplied) {
  if (!native_) GTEST_SKIP() << "the rule belongs to the native SQL Server kind";
  TXConnection connection;
  connection.SelectServerType(kMssqlOnSqlite);
  ASSERT_EQ(connection.ServerType(), xdtCR_MSSQL);

  // This text has the user/password@server form and no Provider part, so ApplySettings() empties
  // it. The second string below starts with Provider= and must come back unchanged. Nothing is
  // connected here, so neither server nor file needs to exist.
  connection.SetConnectString("grade/segredo@servidor");
  connection.ApplySettings();
  EXPECT_EQ(connection.ConnectString(), "");

  const std::string with_provider = "Provider=GradeMSSQL;Data Source=/tmp/x.db;User ID=grade";
  connection.SetConnectString(with_provider);
  connection.ApplySettings();
  EXPECT_EQ(connection.ConnectString(), with_provider);
}

TEST_F(ConnectionTest, SelectServerTypeKeepsTheSameKindAndRebuildsForAnother) {
  TXConnection connection;
  RecordingDataSet dataset;
  // Assigning the connection already drives the dataset, first with the type and then with the
  // attach. The order matters to a real dataset, which needs to be of the right kind before it
  // takes the driver connection.
  dataset.SetConnection(&connection);
  ASSERT_EQ(connection.RegisteredDataSetCount(), 1);
  EXPECT_EQ(dataset.calls, (std::vector<std::string>{"ServerTypeChanged", "ApplyConnection"}));
  EXPECT_EQ(dataset.attached_to, connection.DriverConnection());

  ConnectFromSettings(connection, kOracleOnSqlite);
  connection.SetConnected(true);
  component::TComponent* oracle_driver = connection.DriverConnection();
  // Emptied so that the two comparisons below see only what each SelectServerType call causes, not
  // the calls from the registration.
  dataset.calls.clear();

  // The same kind again: nothing changes, the session stays open.
  connection.SelectServerType(kOracleOnSqlite);
  EXPECT_TRUE(connection.Connected());
  EXPECT_EQ(connection.DriverConnection(), oracle_driver);
  EXPECT_TRUE(dataset.calls.empty());

  // Another kind: a new, unconnected driver connection, and the dataset follows it.
  connection.SelectServerType(kMssqlOnSqlite);
  EXPECT_EQ(connection.ServerType(), native_ ? xdtCR_MSSQL : xdtADO_MSSQL);
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(dataset.ServerType(), connection.ServerType());
  EXPECT_EQ(dataset.calls, (std::vector<std::string>{"ServerTypeChanged", "ApplyConnection"}));
  // DriverConnection() is read again here because the switch replaced the object; oracle_driver
  // must not be used from this point on.
  EXPECT_EQ(dataset.attached_to, connection.DriverConnection());
  EXPECT_EQ(connection.DriverConnection()->Name(), "Connection");
  EXPECT_EQ(connection.DriverConnection()->ClassInfo().Name(),
            native_ ? "TXMSConnection" : "TADOConnection");

  // And it connects on the new kind with the new id's connect data.
  ConnectFromSettings(connection, kMssqlOnSqlite);
  // The handler was installed anew just above because the earlier one still holds kOracleOnSqlite
  // and would supply that id's connect string to the new driver.
  connection.SetConnected(true);
  EXPECT_TRUE(connection.Connected());
}

TEST_F(ConnectionTest, ADatasetThatCannotFollowDoesNotStopTheOthers) {
  TXConnection connection;
  RecordingDataSet failing, following;
  failing.SetConnection(&connection);
  following.SetConnection(&connection);
  // Set only after SetConnection(), which itself calls ApplyConnection() and would throw with the
  // flag on. The failing dataset is also registered first, so the switch has to get past its
  // exception to reach the other one.
  failing.fail_apply = true;

  connection.SelectServerType(kMssqlOnSqlite);
  EXPECT_EQ(following.attached_to, connection.DriverConnection());
  EXPECT_EQ(following.ServerType(), connection.ServerType());

  // Leaving the connection releases the driver object; the connection forgets the dataset.
  following.SetConnection(nullptr);
  EXPECT_EQ(following.calls.back(), "ReleaseDriverObject");
  // Two datasets were registered and one has left. The one that could not attach is still counted,
  // so a failed attach does not unregister a dataset.
  EXPECT_EQ(connection.RegisteredDataSetCount(), 1);
}

TEST_F(ConnectionTest, TransactionsAndCommitComplete) {
  TXConnection connection;
  ConnectFromSettings(connection, kOracleOnSqlite);
  int commits = 0;
  // Starts as true so that only the handler, called with a null error, can make the later
  // EXPECT_FALSE pass.
  bool had_error_record = true;
  connection.SetOnCommitComplete(TCommitCompleteEvent(
      [&](TXConnection* sender, const drivers::TADOError* error, drivers::TEventStatus&) {
        EXPECT_EQ(sender, &connection);
        had_error_record = error != nullptr;
        ++commits;
      }));
  EXPECT_FALSE(connection.InTransaction());  // also before connecting
  connection.SetConnected(true);

  connection.StartTransaction();
  EXPECT_TRUE(connection.InTransaction());
  // The condition 1 = 0 matches no row, so the commit has a statement behind it while the shared
  // test data stay as they are.
  RunOnDriver(connection, "UPDATE VIATURA SET DSTIPOVEIC = 'TRUCK' WHERE 1 = 0");
  connection.Commit();
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(had_error_record);

  connection.StartTransaction();
  connection.Rollback();
  EXPECT_FALSE(connection.InTransaction());
  // Still 1 from the first transaction: a rollback ends the transaction without raising the commit
  // event.
  EXPECT_EQ(commits, 1);
}

TEST_F(ConnectionTest, LastErrorIsTheDriversOnTheNativeKindsAndNoneOnADO) {
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    SCOPED_TRACE(id);
    TXConnection connection;
    connection.SelectServerType(id);
    ConnectFromSettings(connection, id);
    connection.SetConnected(true);
    // -1 marks that OnError has not run. The handler is installed after connecting, so the code it
    // stores comes from the failing statement and not from the connect.
    int on_error_code = -1;
    connection.SetOnError(TDAConnectionErrorEvent(
        [&](component::TObject*, drivers::EDAError& e, bool&) { on_error_code = e.ErrorCode(); }));
    try {
      RunOnDriver(connection, "SELECT NOSUCHCOLUMN FROM VIATURA");
      // FAIL() returns from the test function, so if the statement runs for the first id the
      // second one is not tried.
      FAIL() << "the statement ran";
    } catch (const platform::base::ENativeDatabaseError& e) {
      ASSERT_TRUE(native_);
      EXPECT_NE(e.ErrorCode(), 0);
      EXPECT_EQ(connection.LastErrorCode(), e.ErrorCode());
      EXPECT_EQ(connection.LastErrorMessage(), e.Message());
      EXPECT_EQ(on_error_code, e.ErrorCode());
    } catch (const platform::base::EDatabaseError&) {
      ASSERT_FALSE(native_);
      // On ADO the error reaches the caller as an exception and OnError as a notification, but the
      // connection's own last error stays empty.
      EXPECT_EQ(connection.LastErrorCode(), 0);
      EXPECT_EQ(connection.LastErrorMessage(), "");
      EXPECT_NE(on_error_code, -1);  // the execute-complete notification reached OnError
    }
  }
}

TEST_F(ConnectionTest, PoolingSettingsReachTheNativeDriver) {
  if (!native_) GTEST_SKIP() << "the ADO kind pools in its provider";
  TXConnection connection;
  connection.SetUserName("grade");
  // Carries the pooling settings and the user name to the driver without opening a session, so the
  // driver's properties can be read right after it.
  connection.ApplySettings();
  drivers::TCustomDAConnection& driver = *connection.NativeConnection();
  // The test settings name no pooling values: the defaults (off, 100 and 0) apply.
  EXPECT_EQ(driver.Pooling(), settings::GetPooling());
  EXPECT_FALSE(driver.Pooling());
  // DisconnectedMode is tied to the pooling switch: both are off here, and the comparison would
  // still hold if the settings turned pooling on.
  EXPECT_EQ(driver.Options().DisconnectedMode, driver.Pooling());
  EXPECT_EQ(driver.PoolingOptions().MaxPoolSize, 100);
  EXPECT_EQ(driver.PoolingOptions().MinPoolSize, 0);
  EXPECT_EQ(driver.Username(), "grade");
  EXPECT_FALSE(driver.Options().KeepDesignConnected);
  EXPECT_FALSE(driver.LoginPrompt());
}

TEST_F(ConnectionTest, WithoutAConnectionTheDriverDataSetListIsEmpty) {
  TXConnection connection;
  EXPECT_EQ(connection.DriverDataSetCount(), 0);
  ConnectFromSettings(connection, kOracleOnSqlite);
  connection.SetConnected(true);
  // The count stays 0 on an open connection too, because no dataset has been attached to it;
  // connecting alone adds none.
  EXPECT_EQ(connection.DriverDataSetCount(), 0);
}

}  // namespace
}  // namespace xdb::testing
