// The native driver families over both stand-ins' engines: connecting (and failing to),
// statements with parameters, transactions, the option effects that the data-access
// layer relies on, pooling, procedures and monitoring.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/data/field_classes.h"
#include "platform/data/data_source.h"
#include "platform/data/db_errors.h"
#include "platform/drivers/common/session_pool.h"
#include "tests/dbserver/product/product_fixture.h"
#include "tests/drivers/common/native_family.h"
#include "tests/drivers/common/pg_password_role.h"

namespace platform::drivers::testing {
namespace {

using base::Variant;
using dbserver::EngineKind;
using dbserver::Product;
using dbserver::testing::kUser;

// Adds P_VALOR and P_PARCELA into P_SOMA; says in P_VAZIO whether P_TEXTO arrived null.
void SomaBody(dbserver::ProcedureCall& call) {
  call.SetOutput("P_SOMA", call.Input("P_VALOR").AsFloat() + call.Input("P_PARCELA").AsFloat());
  // The procedure test passes "" for P_TEXTO and expects "S", so this flag shows that empty text
  // reached the server as null.
  call.SetOutput("P_VAZIO", call.Input("P_TEXTO").IsNull() ? "S" : "N");
}

// Runs each test for one product and engine pair taken from case_. family_ hides what differs
// between the driver families, so the tests are written once against the common connection, query
// and command classes.
class NativeDriverTest : public dbserver::testing::ProductTest {
 protected:
  void SetUp() override {
    ProductTest::SetUp();
    // Has to precede any use of family_, which creates the connections, queries and monitors of
    // this product.
    family_.product = case_.product;
    using dbserver::ColumnType;
    using dbserver::ParameterDirection;
    dbserver::StandardProcedures().Register(
        {"SOMA_TESTE",
         {{"P_VALOR", ColumnType::kFloat, ParameterDirection::kInput},
          {"P_PARCELA", ColumnType::kFloat, ParameterDirection::kInput},
          {"P_TEXTO", ColumnType::kText, ParameterDirection::kInput},
          {"P_SOMA", ColumnType::kFloat, ParameterDirection::kOutput},
          {"P_VAZIO", ColumnType::kText, ParameterDirection::kOutput}},
         SomaBody});
  }

  // The pooled sessions of this test's database go before the database does.
  void TearDown() override {
    // The pool belongs to the process, so idle sessions would otherwise outlive the test that
    // opened them.
    SessionPool::Process().Clear();
    ProductTest::TearDown();
  }

  // Returned with its connect data set but not connected: a test calls Connect itself or lets the
  // first statement do it.
  std::unique_ptr<TCustomDAConnection> NewConnection() const {
    auto c = family_.NewConnection();
    family_.SetConnectData(*c, Locator(), kUser, "senha");
    return c;
  }

  std::unique_ptr<TCustomDADataSet> Query(TCustomDAConnection& c, const std::string& text) {
    auto q = family_.NewQuery(c);
    // Setting the text also lists its parameters, so callers can use ParamByName on the returned
    // query straight away.
    q->SQL().SetText(text);
    return q;
  }

  std::unique_ptr<TCustomDASQL> Command(TCustomDAConnection& c, const std::string& text) {
    auto q = family_.NewSQL(c);
    q->SQL().SetText(text);
    return q;
  }

  // placa is a Variant so that a test can pass text, empty text or an explicit null through the
  // same statement.
  void InsertViatura(TCustomDAConnection& c, const std::string& code, const Variant& placa) {
    auto insert = Command(c, "INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES (:P_CDVIATURA, "
                             ":P_NRPLACA)");
    insert->ParamByName("P_CDVIATURA").SetValue(code);
    insert->ParamByName("P_NRPLACA").SetValue(placa);
    insert->Execute();
  }

  // Identifies the server session that serves c at this moment. The query is destroyed on return,
  // so it does not stay open and hold a pooled session.
  std::int64_t SessionNumber(TCustomDAConnection& c) {
    auto q = Query(c, family_.SessionNumberQuery());
    q->Open();
    // Read as a float, whatever numeric field class the family gives the column, and then narrowed
    // to an integer for exact comparison.
    return static_cast<std::int64_t>(q->Fields()[0].AsFloat());
  }

  // Only PostgreSQL cases can open a second session while another one has a transaction under way;
  // the pooling test skips that part elsewhere.
  bool OpensSessionsBesideATransaction() const { return case_.engine == EngineKind::kPostgreSql; }

  NativeFamily family_;
};

TEST_P(NativeDriverTest, StatementsTakeParametersOncePerNameAndSendEmptyTextAsNull) {
  auto c = NewConnection();
  InsertViatura(*c, "V1", "AAA1111");
  InsertViatura(*c, "V2", "");
  InsertViatura(*c, "V3", Variant::Null());
  // V2 was sent with empty text and V3 with null, so both count; V1 has a plate.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA WHERE NRPLACA IS NULL"), 2);

  auto q = Query(*c, "SELECT CDVIATURA, NRPLACA FROM VIATURA WHERE CDVIATURA = :P_CD OR "
                     "NRPLACA = :P_PLACA OR CDVIATURA = :P_CD");
  // The text has three markers but two names: the repeated :P_CD is one parameter, and setting it
  // once fills both places.
  ASSERT_EQ(q->Params().Count(), 2);
  EXPECT_EQ(q->Params()[0].Name(), "P_CD");
  q->ParamByName("P_CD").SetValue("V2");
  q->ParamByName("P_PLACA").SetValue("AAA1111");
  // The SELECT has no ORDER BY, so this index is what makes V1 come before V2. P_PLACA matches V1
  // and P_CD matches V2.
  q->SetIndexFieldNames("CDVIATURA");
  q->Open();
  ASSERT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("CDVIATURA").AsString(), "V1");
  EXPECT_EQ(q->FieldByName("NRPLACA").AsString(), "AAA1111");
  q->Next();
  EXPECT_EQ(q->FieldByName("CDVIATURA").AsString(), "V2");
  EXPECT_TRUE(q->FieldByName("NRPLACA").IsNull());

  // A changed text lists its own parameters and keeps the values of those that stay.
  q->Close();
  // P_CD occurs in both texts and keeps "V2", P_PLACA disappears, and P_OUTRO is new and therefore
  // null.
  q->SQL().SetText("SELECT CDVIATURA FROM VIATURA WHERE CDVIATURA = :P_CD OR CDVIATURA = :P_OUTRO");
  ASSERT_EQ(q->Params().Count(), 2);
  EXPECT_EQ(q->ParamByName("P_CD").AsString(), "V2");
  EXPECT_TRUE(q->ParamByName("P_OUTRO").IsNull());

  // The dataset's own filter works over the fetched rows.
  q->SQL().SetText("SELECT CDVIATURA FROM VIATURA");
  q->SetFilter("CDVIATURA <> 'V1'");
  q->SetFiltered(true);
  q->Open();
  // Three rows are fetched and the filter hides V1, which leaves two.
  EXPECT_EQ(q->RecordCount(), 2);
}

TEST_P(NativeDriverTest, AMasterSourceGivesParametersTheMastersCurrentFieldValues) {
  auto c = NewConnection();
  InsertViatura(*c, "V1", "AAA1111");
  InsertViatura(*c, "V2", "BBB2222");
  auto master = Query(*c, "SELECT CDVIATURA FROM VIATURA");
  master->SetIndexFieldNames("CDVIATURA");
  master->Open();
  auto source = std::make_unique<data::TDataSource>();
  source->SetDataSet(master.get());
  // The parameter has the name of the master's field, which is how its value is found; no test
  // code sets it.
  auto detail = Query(*c, "SELECT NRPLACA FROM VIATURA WHERE CDVIATURA = :CDVIATURA");
  detail->SetMasterSource(source.get());
  detail->Open();
  ASSERT_EQ(detail->RecordCount(), 1);
  EXPECT_EQ(detail->FieldByName("NRPLACA").AsString(), "AAA1111");
  master->Next();
  // Closing and reopening makes the detail read the master's new row: V2 instead of V1, hence
  // plate BBB2222.
  detail->Close();
  detail->Open();
  EXPECT_EQ(detail->FieldByName("NRPLACA").AsString(), "BBB2222");

  // Destroying the source must clear the detail's reference to it, or the detail would keep a
  // dangling pointer.
  source.reset();
  EXPECT_EQ(detail->MasterSource(), nullptr);
}

TEST_P(NativeDriverTest, TransactionsCommitAndRollBackAndStatementsOutsideCommitAtOnce) {
  auto c = NewConnection();
  c->Connect();
  EXPECT_FALSE(c->InTransaction());
  c->StartTransaction();
  EXPECT_TRUE(c->InTransaction());
  InsertViatura(*c, "V1", "A");
  c->Rollback();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 0);

  c->StartTransaction();
  // The key V1 can be used again because the rollback removed the first row.
  InsertViatura(*c, "V1", "A");
  c->Commit();
  InsertViatura(*c, "V2", "B");  // outside: commits by itself
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 2);
  // Values go to the parameters in order of appearance, "C" to P_NRPLACA and "V2" to P_CD, and the
  // result is the number of rows changed.
  EXPECT_EQ(c->ExecSQL("UPDATE VIATURA SET NRPLACA = :P_NRPLACA WHERE CDVIATURA = :P_CD",
                       {Variant("C"), Variant("V2")}),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA WHERE NRPLACA = 'C'"), 1);

  // Caught by hand instead of with EXPECT_THROW, because the error object is needed to check that
  // it is of this family's class.
  try {
    c->Commit();
    ADD_FAILURE() << "a commit without a transaction was accepted";
  } catch (const EDAError& e) {
    EXPECT_TRUE(family_.IsFamilyError(e));
  }

  // Without AutoCommit a statement opens the transaction that Commit ends.
  auto insert = Command(*c, "INSERT INTO VIATURA (CDVIATURA) VALUES ('V3')");
  insert->SetAutoCommit(false);
  insert->Execute();
  EXPECT_TRUE(c->InTransaction());
  c->Rollback();
  // V3 went away with the rollback, so the count is still V1 and V2.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 2);
}

TEST_P(NativeDriverTest, ColumnsArriveAsTheirFieldClassesWithDateTimesToTheSecond) {
  auto c = NewConnection();
  const base::TDateTime when = base::EncodeDate(2026, 12, 18) + base::EncodeTime(10, 20, 30);
  auto insert = Command(*c, "INSERT INTO SQLWEBTUNNING (NRSID, DTSTARTDATE) VALUES (:P_NRSID, "
                            ":P_DTSTARTDATE)");
  insert->ParamByName("P_NRSID").SetAsFloat(7.5);
  insert->ParamByName("P_DTSTARTDATE").SetAsDateTime(when);
  insert->Execute();

  // The group holds the single inserted row, so N is 1 and arrives as an integer column beside the
  // float and date-time ones.
  auto q = Query(*c, "SELECT NRSID, DTSTARTDATE, COUNT(*) AS N FROM SQLWEBTUNNING "
                     "GROUP BY NRSID, DTSTARTDATE");
  q->Open();
  EXPECT_NE(dynamic_cast<data::TFloatField*>(&q->FieldByName("NRSID")), nullptr);
  EXPECT_DOUBLE_EQ(q->FieldByName("NRSID").AsFloat(), 7.5);
  ASSERT_NE(dynamic_cast<data::TDateTimeField*>(&q->FieldByName("DTSTARTDATE")), nullptr);
  // Compares formatted text so that a difference below one second, from storage or rounding, does
  // not fail the test.
  const auto seconds = [](base::TDateTime t) {
    return base::FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
  };
  EXPECT_EQ(seconds(q->FieldByName("DTSTARTDATE").AsDateTime()), seconds(when));
  EXPECT_NE(dynamic_cast<data::TIntegerField*>(&q->FieldByName("N")), nullptr);

  if (family_.HasEnableIntegers()) {
    q->Close();
    // Changed while the query is closed and seen at the next Open, when the same count arrives as
    // a float field.
    family_.SetEnableIntegers(*c, false);
    q->Open();
    EXPECT_NE(dynamic_cast<data::TFloatField*>(&q->FieldByName("N")), nullptr);
    EXPECT_DOUBLE_EQ(q->FieldByName("N").AsFloat(), 1.0);
  }
}

TEST_P(NativeDriverTest, KeepPreparedReopensWithoutPreparingAgain) {
  auto c = NewConnection();
  auto monitor = family_.NewMonitor();
  int prepares = 0;
  // Restricts the monitor to prepare events, so the handler can count each call without looking at
  // the flag.
  monitor->SetTraceFlags({tfQPrepare});
  monitor->SetOnSQL(TOnSQLEvent::Handler(
      [&](component::TObject*, const std::string&, TDATraceFlag) { ++prepares; }));
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "KeepPrepared" : "not KeepPrepared");
    prepares = 0;
    auto q = Query(*c, "SELECT CDVIATURA FROM VIATURA WHERE CDVIATURA = :P_CD");
    q->Options().KeepPrepared = keep;
    for (const char* code : {"V1", "V2", "V3"}) {
      q->ParamByName("P_CD").SetValue(code);
      q->Open();
      q->Close();
    }
    // Three opens with different values cost one prepare when the statement is kept and three when
    // each Close drops it.
    EXPECT_EQ(prepares, keep ? 1 : 3);
    EXPECT_EQ(q->Prepared(), keep);
    // A new text is prepared again.
    q->SQL().SetText("SELECT NRPLACA FROM VIATURA");
    // Holds for both settings: a kept statement belongs to the old text and cannot serve the new
    // one.
    EXPECT_FALSE(q->Prepared());
  }
}

TEST_P(NativeDriverTest, PooledConnectionsGiveTheirSessionBackBetweenStatements) {
  // Both connections get identical connect data, which is what lets them share sessions. Pooling
  // and DisconnectedMode are both set, so the session goes back after a statement and not only at
  // Disconnect.
  const auto pooled = [&] {
    auto c = NewConnection();
    c->SetPooling(true);
    c->Options().DisconnectedMode = true;
    return c;
  };
  auto a = pooled();
  auto b = pooled();
  a->Connect();
  b->Connect();
  const std::int64_t first = SessionNumber(*a);
  // a gave its session back; b, with the same connect data, takes the same one.
  EXPECT_EQ(SessionNumber(*b), first);
  // Connected describes the connection object, so it stays true while its session is back in the
  // pool.
  EXPECT_TRUE(a->Connected());

  // A transaction keeps its session until it ends. (A new SQLite session must write its
  // logon, which an open transaction of another session holds up.)
  if (OpensSessionsBesideATransaction()) {
    a->StartTransaction();
    EXPECT_EQ(SessionNumber(*a), first);
    // The session of a is pinned by its transaction, so b has to be served by another one.
    EXPECT_NE(SessionNumber(*b), first);
    a->Rollback();
  }

  // Without pooling each connection keeps a session of its own.
  auto own = NewConnection();
  auto other = NewConnection();
  EXPECT_NE(SessionNumber(*own), SessionNumber(*other));
}

TEST_P(NativeDriverTest, ThePoolKeepsAtMostMaxPoolSizeAndOpensMinPoolSizeAhead) {
  // Each case uses connect data of its own, so that it starts with an empty pool.
  struct Case {
    // The password is part of the pool's key, so a distinct one per case separates the pools.
    const char* password;
    int max, min;
    std::size_t idle_after_first_connect, idle_after_all_disconnect;
  };
  // With max 2 and min 0, the first connect leaves nothing idle, and of three returned sessions
  // two are kept. With min 3, the first connect opens three and uses one, leaving two idle; the
  // other connections take those, and all three come back.
  const Case cases[] = {{"max2", 2, 0, 0, 2}, {"min3", 100, 3, 2, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.password);
    std::vector<std::unique_ptr<TCustomDAConnection>> connections;
    for (int i = 0; i < 3; ++i) {
      connections.push_back(family_.NewConnection());
      family_.SetConnectData(*connections.back(), Locator(), kUser, k.password);
      connections.back()->SetPooling(true);
      connections.back()->PoolingOptions().MaxPoolSize = k.max;
      connections.back()->PoolingOptions().MinPoolSize = k.min;
    }
    // Must repeat the connect data given to the connections above, or IdleCount would look at a
    // different pool.
    dbserver::ConnectOptions key;
    key.product = case_.product;
    key.locator = Locator();
    key.user = kUser;
    key.password = k.password;
    connections[0]->Connect();
    EXPECT_EQ(SessionPool::Process().IdleCount(key), k.idle_after_first_connect);
    connections[1]->Connect();
    connections[2]->Connect();
    for (auto& c : connections) c->Disconnect();
    EXPECT_EQ(SessionPool::Process().IdleCount(key), k.idle_after_all_disconnect);
  }
}

TEST_P(NativeDriverTest, ProceduresAreDescribedAndCalledWithOutputsReadBack) {
  auto c = NewConnection();
  auto p = family_.NewStoredProc(*c);
  p->SetStoredProcName(std::string(kUser) + ".SOMA_TESTE");  // owner-qualified
  // Describes the procedure on the server and fills Params, so the values below can be set by
  // name.
  p->PrepareSQL();
  ASSERT_EQ(p->Params().Count(), 5);
  // Families may spell procedure parameters differently, so each name goes through family_ instead
  // of being written out.
  const std::string valor = family_.ProcedureParameterName("P_VALOR");
  const std::string soma = family_.ProcedureParameterName("P_SOMA");
  EXPECT_EQ(p->Params()[0].Name(), valor);
  EXPECT_EQ(p->ParamByName(soma).ParamType(), data::ptOutput);
  EXPECT_EQ(p->ParamByName(valor).DataType(), data::ftFloat);

  p->ParamByName(valor).SetAsFloat(2);
  p->ParamByName(family_.ProcedureParameterName("P_PARCELA")).SetAsFloat(3.5);
  p->ParamByName(family_.ProcedureParameterName("P_TEXTO")).SetAsString("");
  p->ExecProc();
  // 2 + 3.5 gives 5.5, and the empty P_TEXTO counts as null, so P_VAZIO is "S".
  EXPECT_DOUBLE_EQ(p->ParamByName(soma).AsFloat(), 5.5);
  EXPECT_EQ(p->ParamByName(family_.ProcedureParameterName("P_VAZIO")).AsString(), "S");

  p->SetStoredProcName("NAO_EXISTE");
  try {
    p->ExecProc();
    ADD_FAILURE() << "an unknown procedure ran";
  } catch (const EDAError& e) {
    EXPECT_TRUE(family_.IsFamilyError(e));
    // The error names the object that failed, here the procedure, while the connection remembers
    // the code.
    EXPECT_EQ(e.Component(), p.get());
    EXPECT_EQ(c->LastErrorCode(), e.ErrorCode());
  }
}

TEST_P(NativeDriverTest, StatementErrorsAreTheFamilysErrorsWithTheNativeNumber) {
  auto c = NewConnection();
  std::vector<int> reported;
  // Installed before the first insert, so the single entry expected below also shows that the
  // successful statement reported nothing.
  c->SetOnError(TDAConnectionErrorEvent::Handler(
      [&](component::TObject*, EDAError& e, bool&) { reported.push_back(e.ErrorCode()); }));
  InsertViatura(*c, "V1", "A");
  auto insert = Command(*c, "INSERT INTO VIATURA (CDVIATURA) VALUES ('V1')");
  try {
    insert->Execute();
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const EDAError& e) {
    EXPECT_TRUE(family_.IsFamilyError(e));
    EXPECT_EQ(e.ErrorCode(), family_.DuplicateKeyErrorCode());
    EXPECT_EQ(e.Component(), insert.get());
    EXPECT_EQ(c->LastErrorCode(), e.ErrorCode());
    EXPECT_EQ(c->LastErrorMessage(), e.Message());
    // The message must carry the name of the violated constraint, not just a general text.
    EXPECT_NE(e.Message().find("PK_VIATURA"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(reported, std::vector<int>{family_.DuplicateKeyErrorCode()});

  // A handler that clears Fail makes the error silent.
  c->SetOnError(TDAConnectionErrorEvent::Handler(
      [](component::TObject*, EDAError&, bool& fail) { fail = false; }));
  // The same duplicate key now raises EAbort instead of the family's error, so execution still
  // stops, and the connection stays open.
  EXPECT_THROW(insert->Execute(), data::EAbort);
  EXPECT_TRUE(c->Connected());
}

// The port of a loopback socket that nobody listens on.
int ClosedPort() {
  // Binding with port 0 lets the system pick a free port, and getsockname reads which one. The
  // socket never listens and is closed before returning, so a connect to that port is refused.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

TEST_P(NativeDriverTest, FailedConnectsRaiseTheFamilysErrorAndKeepNoSession) {
  struct Case {
    const char* what;
    std::string locator, user, password;
    int code;             // 0: the engine's refusal, whatever its number
    const char* mentions;
  };
  // An empty mentions matches any message. A code of 0 only requires that the reported number is
  // not 0, since engines number their refusals differently.
  std::vector<Case> cases = {
      {"no server", "", kUser, "x", family_.NoServerErrorCode(), ""},
      {"engine down", "postgresql://127.0.0.1:" + std::to_string(ClosedPort()) + "/grade",
       kUser, "x", 0, "127.0.0.1"},
  };
  if (case_.engine == EngineKind::kPostgreSql) {
    // Creates the role before the case uses it, so that the refusal comes from the password and
    // not from an unknown role.
    EnsurePasswordRole();
    cases.push_back({"wrong password", Locator(), kPasswordRole, "errada", 0,
                     "password authentication failed"});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = family_.NewConnection();
    // Pooling is on so that a session wrongly kept after the failure would show up in the idle
    // count.
    c->SetPooling(true);
    family_.SetConnectData(*c, k.locator, k.user, k.password);
    dbserver::ConnectOptions key;
    key.product = case_.product;
    key.locator = k.locator;
    key.user = k.user;
    key.password = k.password;
    // The count before the attempt is the baseline; the failed connect must leave it unchanged.
    const std::size_t idle = SessionPool::Process().IdleCount(key);
    int errors = 0;
    c->SetOnError(TDAConnectionErrorEvent::Handler(
        [&](component::TObject* sender, EDAError&, bool&) { errors += sender == c.get(); }));
    try {
      c->Connect();
      ADD_FAILURE() << "connected";
    } catch (const EDAError& e) {
      EXPECT_TRUE(family_.IsFamilyError(e));
      if (k.code != 0) {
        EXPECT_EQ(e.ErrorCode(), k.code);
      }
      EXPECT_NE(e.ErrorCode(), 0);
      EXPECT_NE(e.Message().find(k.mentions), std::string::npos) << e.Message();
      EXPECT_EQ(c->LastErrorCode(), e.ErrorCode());
    }
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(SessionPool::Process().IdleCount(key), idle);
  }
}

TEST_P(NativeDriverTest, BeforeConnectCanStillChangeTheConnectData) {
  auto c = family_.NewConnection();
  // This data has no server, so Open further down can succeed only if the values set in
  // BeforeConnect are the ones used.
  family_.SetConnectData(*c, "", "ninguem", "x");
  std::vector<std::string> events;
  const auto note = [&](const char* name) {
    // name is captured by value because the handler runs long after note has returned; events is a
    // local that outlives those calls.
    return component::TNotifyEvent::Handler([&events, name](component::TObject* sender) {
      events.push_back(name);
      EXPECT_NE(sender, nullptr);
    });
  };
  c->SetBeforeConnect(component::TNotifyEvent::Handler([&](component::TObject*) {
    events.push_back("BeforeConnect");
    family_.SetConnectData(*c, Locator(), kUser, "senha");
  }));
  c->SetAfterConnect(note("AfterConnect"));
  c->SetBeforeDisconnect(note("BeforeDisconnect"));
  c->SetAfterDisconnect(note("AfterDisconnect"));

  auto q = Query(*c, "SELECT CDVIATURA FROM VIATURA");
  // The data-access layer tells the kinds apart by the driver objects' classes.
  EXPECT_EQ(c->ClassName(), family_.ConnectionClassName());
  EXPECT_EQ(q->ClassName(), family_.QueryClassName());
  EXPECT_TRUE(q->InheritsFrom(TCustomDADataSet::StaticClassInfo()));
  q->Open();  // connects the connection
  EXPECT_TRUE(c->Connected());
  ASSERT_EQ(c->DataSetCount(), 1);
  EXPECT_EQ(&c->DataSets(0), q.get());
  c->Disconnect();
  EXPECT_FALSE(q->Active());  // the connection's datasets close with it
  // The exact list also shows that each event fires once, and that no connect event comes from
  // creating the query.
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "AfterConnect",
                                               "BeforeDisconnect", "AfterDisconnect"}));
}

TEST_P(NativeDriverTest, MonitorsReportTheirFamilysWorkOnTheirThreadWithoutPasswords) {
  struct Note {
    component::TObject* sender;
    std::string text;
    TDATraceFlag flag;
    component::TComponent* failed;  // the component an error names; the error itself
                                    // lives only while it is reported
  };
  std::vector<Note> notes;
  auto monitor = family_.NewMonitor();
  monitor->SetOnSQL(TOnSQLEvent::Handler(
      [&](component::TObject* sender, const std::string& text, TDATraceFlag flag) {
        // Other senders, such as the connection, give null here, so failed is filled only for
        // errors.
        const auto* error = dynamic_cast<const EDAError*>(sender);
        notes.push_back({sender, text, flag, error != nullptr ? error->Component() : nullptr});
      }));
  // Another family's monitor, and one of this family on another thread, hear nothing.
  NativeFamily other{case_.product == Product::kOracle ? Product::kMsSql : Product::kOracle};
  auto deaf = other.NewMonitor();
  int heard_elsewhere = 0;
  deaf->SetOnSQL(TOnSQLEvent::Handler(
      [&](component::TObject*, const std::string&, TDATraceFlag) { ++heard_elsewhere; }));
  std::unique_ptr<TCustomDASQLMonitor> elsewhere;
  // Joined before any database work starts, so the shared counter has no concurrent writers. The
  // monitor outlives its thread but stays tied to it.
  std::thread([&] {
    elsewhere = family_.NewMonitor();
    elsewhere->SetOnSQL(TOnSQLEvent::Handler(
        [&](component::TObject*, const std::string&, TDATraceFlag) { ++heard_elsewhere; }));
  }).join();

  auto c = NewConnection();
  c->Connect();
  c->StartTransaction();
  InsertViatura(*c, "V1", "A");
  c->Commit();
  auto bad = Command(*c, "INSERT INTO VIATURA (CDVIATURA) VALUES ('V1')");
  EXPECT_THROW(bad->Execute(), EDAError);

  std::vector<TDATraceFlag> flags;
  for (const Note& n : notes) flags.push_back(n.flag);
  // Connect, start, the insert, commit, then the duplicate key. The failed insert reports only
  // tfError, without a tfQExecute.
  EXPECT_EQ(flags, (std::vector<TDATraceFlag>{tfConnect, tfTransact, tfQExecute, tfTransact,
                                               tfError}));
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0].sender, c.get());
  EXPECT_EQ(notes[0].text.find("senha"), std::string::npos) << notes[0].text;
  EXPECT_NE(notes[0].text.find(kUser), std::string::npos) << notes[0].text;
  EXPECT_EQ(notes[1].text, "Start");
  EXPECT_NE(notes[2].text.find("INSERT INTO VIATURA"), std::string::npos);
  // Each parameter follows the statement on a line of its own, with type, direction and value.
  EXPECT_NE(notes[2].text.find("\r\n:P_CDVIATURA(String,IN)=V1"), std::string::npos)
      << notes[2].text;
  EXPECT_EQ(notes[4].failed, bad.get());
  EXPECT_EQ(notes[4].text, c->LastErrorMessage());
  EXPECT_EQ(heard_elsewhere, 0);
}

// Every product and engine pair from AllCases runs the whole suite, and CaseName makes the failing
// pair visible in the test's name.
INSTANTIATE_TEST_SUITE_P(Families, NativeDriverTest,
                         ::testing::ValuesIn(dbserver::testing::AllCases()),
                         dbserver::testing::CaseName);

}  // namespace
}  // namespace platform::drivers::testing
