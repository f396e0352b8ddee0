// TXCommand and TXStoredProc over every database of the test settings: parameters that
// follow the statement text, real writes with the values given, driver errors passed on
// unchanged, the owner-qualified procedure name, inputs and outputs across SQL Server's
// "@" spellings, rebuilding for another server type, and reading both from a description.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/class_registry.h"
#include "platform/component/data_module.h"
#include "platform/component/reader.h"
#include "platform/dbserver/counters/counter_procedures.h"
#include "platform/dbserver/product/procedure_table.h"
#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/x_command.h"
#include "xdb/x_connection.h"
#include "xdb/x_stored_proc.h"

namespace xdb::testing {
namespace {

namespace data = platform::data;
namespace drivers = platform::drivers;
namespace dbserver = platform::dbserver;
using platform::base::Variant;

// Says in P_NULO whether P_TEXTO arrived null; P_DOBRO is twice P_NUMERO (null for null).
void EcoBody(dbserver::ProcedureCall& call) {
  call.SetOutput("P_NULO", call.Input("P_TEXTO").IsClear() ? "S" : "N");
  const Variant& numero = call.Input("P_NUMERO");
  call.SetOutput("P_DOBRO", numero.IsClear() ? Variant::Null() : Variant(2 * numero.AsFloat()));
}

// The order of the parameters matters: ProcedureParamsFollowTheServersList expects those missing
// from Params to be added in this order. SetUpTestSuite calls this once for each suite, so in a
// full run ECO_XDB is registered more than once in the same process.
void RegisterTestProcedures() {
  dbserver::counters::RegisterCounterProcedures();
  using dbserver::ColumnType;
  using dbserver::ParameterDirection;
  dbserver::StandardProcedures().Register(
      {"ECO_XDB",
       {{"P_TEXTO", ColumnType::kText, ParameterDirection::kInput},
        {"P_NUMERO", ColumnType::kFloat, ParameterDirection::kInput},
        {"P_NULO", ColumnType::kText, ParameterDirection::kOutput},
        {"P_DOBRO", ColumnType::kFloat, ParameterDirection::kOutput}},
       EcoBody});
}

bool IsMSSQL(TXDBType type) { return type == xdtCR_MSSQL || type == xdtADO_MSSQL; }

// Keeps the order of the list, so comparing the result checks the order of the parameters as well
// as their names.
std::vector<std::string> Names(const data::TParams& params) {
  std::vector<std::string> names;
  for (int i = 0; i < params.Count(); ++i) names.push_back(params[i].Name());
  return names;
}

// A connection of the id's kind that connects with the id's connect string, as the data
// modules' BeforeConnect handlers do. The id can be changed for a later switch.
class TestConnection {
 public:
  explicit TestConnection(std::string id) : id_(std::move(id)) {
    // The handler reads id_ when it runs, not when it is set, so the first connect after Switch
    // already uses the connect string of the new id. It holds this, so the object has to stay
    // where it was built.
    connection_.SetBeforeConnect(platform::component::TNotifyEvent(
        [this](platform::component::TObject*) {
          connection_.SetConnectString(settings::GetConnectString(id_));
        }));
    // Switch takes its argument by value, so id_ is copied before the member is assigned from that
    // copy.
    Switch(id_);
  }
  // Switching the server type leaves the connection closed; the caller has to connect again before
  // running anything.
  void Switch(std::string id) {
    id_ = std::move(id);
    connection_.SelectServerType(id_);
  }
  TXConnection& operator*() { return connection_; }
  TXConnection* operator->() { return &connection_; }
  TXConnection* get() { return &connection_; }

  // The first column of the first row the statement selects, read with a plain driver
  // query on the connection's own driver connection; nullopt without a row.
  std::optional<Variant> SelectOne(const std::string& sql) {
    std::unique_ptr<data::TDataSet> query;
    // The class of the driver connection decides which query class fits. If it is neither of the
    // two native ones, the query runs on the ADO connection.
    if (auto* ora = dynamic_cast<drivers::TOraSession*>(connection_.DriverConnection())) {
      auto q = std::make_unique<drivers::TOraQuery>();
      q->SetSession(ora);
      q->SQL().SetText(sql);
      query = std::move(q);
    } else if (auto* ms = dynamic_cast<drivers::TMSConnection*>(connection_.DriverConnection())) {
      auto q = std::make_unique<drivers::TMSQuery>();
      q->SetConnection(ms);
      q->SQL().SetText(sql);
      query = std::move(q);
    } else {
      auto q = std::make_unique<drivers::TADOQuery>();
      q->SetConnection(connection_.ADOConnection());
      q->SQL().SetText(sql);
      query = std::move(q);
    }
    query->Open();
    // No row gives nullopt, while a row whose column is null gives a Variant that is clear. The
    // tests rely on telling these two apart.
    if (query->IsEmpty()) return std::nullopt;
    return query->Fields()[0].Value();
  }

 private:
  std::string id_;
  TXConnection connection_;
};

class XDbTest : public ::testing::Test {
 protected:
  // This runs before the first fixture of the suite is built, as it must: the connection member
  // already looks up its server type in the settings while it is constructed.
  static void SetUpTestSuite() {
    LoadXDbTestSettings(TestConnType());
    RegisterTestProcedures();
  }
};

// The test parameter is a connection id, and each test runs once for each id listed in
// INSTANTIATE_TEST_SUITE_P. A new fixture, and with it a new connection, is made for every run.
class XDbCommandTest : public XDbTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { connection_->SetConnected(true); }

  // The caller owns the command, but it refers to the fixture's connection, so it must not outlive
  // the test. The same goes for NewProc.
  std::unique_ptr<TXCommand> NewCommand(const std::string& text) {
    auto command = std::make_unique<TXCommand>();
    command->SetConnection(connection_.get());
    command->SQL().SetText(text);
    return command;
  }

  std::unique_ptr<TXStoredProc> NewProc() {
    auto proc = std::make_unique<TXStoredProc>();
    proc->SetConnection(connection_.get());
    return proc;
  }

  // A vehicle code of the test and the id (VIATURA.CDVIATURA holds 4 characters), removed
  // from earlier runs.
  std::string Vehicle(char test) {
    // The letter takes one of the 4 characters, which leaves at most three for the id. Tests that
    // write must use different letters, or they would work on the same row.
    const std::string code = test + std::string(GetParam());
    auto remove = NewCommand("DELETE FROM VIATURA WHERE CDVIATURA = :P_CDVIATURA");
    remove->ParamByName("P_CDVIATURA").SetAsString(code);
    remove->Execute();
    return code;
  }

  // The outer optional says whether the vehicle exists, the Variant inside whether its plate is
  // null.
  std::optional<Variant> Placa(const std::string& code) {
    return connection_.SelectOne("SELECT NRPLACA FROM VIATURA WHERE CDVIATURA = '" + code + "'");
  }

  TestConnection connection_{GetParam()};
};

TEST_P(XDbCommandTest, ParamsFollowTheStatementText) {
  auto command = NewCommand("UPDATE VIATURA SET NRPLACA = :P_NRPLACA WHERE CDVIATURA = :P_CD");
  EXPECT_EQ(Names(command->Params()), (std::vector<std::string>{"P_NRPLACA", "P_CD"}));
  EXPECT_TRUE(command->ParamByName("P_NRPLACA").IsNull());
  EXPECT_TRUE(command->ParamByName("P_CD").IsNull());

  // A name that stays keeps its value; one that goes is dropped; a new one comes without
  // value; a name used twice is listed once (also on ADO, which lists every occurrence).
  command->ParamByName("P_CD").SetAsString("0001");
  command->SQL().SetText(
      "UPDATE VIATURA SET DSTIPOVEIC = :P_TIPO WHERE CDVIATURA = :P_CD OR NRPLACA = :P_TIPO");
  // P_TIPO comes first in the new text but last in the list: names that stay keep their place, and
  // new ones are added behind them.
  EXPECT_EQ(Names(command->Params()), (std::vector<std::string>{"P_CD", "P_TIPO"}));
  EXPECT_EQ(command->ParamByName("P_CD").AsString(), "0001");
  EXPECT_TRUE(command->ParamByName("P_TIPO").IsNull());
  // Asking for a name that has left the statement throws instead of creating the parameter again.
  EXPECT_THROW(command->ParamByName("P_NRPLACA"), platform::base::EDatabaseError);
}

TEST_P(XDbCommandTest, ExecuteWritesWithTheValuesGiven) {
  const std::string code = Vehicle('W');
  auto insert = NewCommand(
      "INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES (:P_CDVIATURA, :P_NRPLACA)");
  int executed = 0;
  insert->SetAfterExecute(drivers::TAfterExecuteEvent(
      [&](platform::component::TObject* sender, bool) {
        // The event comes from the driver's command, so the sender is the object Command() returns
        // and not the TXCommand on which the handler was set.
        EXPECT_EQ(sender, insert->Command());
        ++executed;
      }));
  insert->ParamByName("P_CDVIATURA").SetAsString(code);
  insert->ParamByName("P_NRPLACA").SetAsString("");
  insert->Execute();
  ASSERT_TRUE(Placa(code).has_value()) << "the row was not inserted";
  EXPECT_TRUE(Placa(code)->IsClear()) << "an empty text must reach the database as null";
  EXPECT_EQ(executed, NativeKinds() ? 1 : 0) << "AfterExecute comes from the native drivers";

  // The same command runs again and again with new values; the second statement names its
  // code twice, and both occurrences take the value.
  auto update = NewCommand(
      "UPDATE VIATURA SET NRPLACA = :P_NRPLACA WHERE CDVIATURA = :P_CD AND "
      "(NRPLACA IS NULL OR CDVIATURA = :P_CD)");
  update->ParamByName("P_CD").SetAsString(code);
  struct Case {
    const char* placa;
    std::optional<std::string> stored;  // nullopt: null
  };
  // The order of the values matters. "0" must be stored as text and not be taken for empty, the
  // empty text must then replace it by null, and the last value shows that a null does not stick
  // to the parameter.
  for (const Case& c : {Case{"0", "0"}, Case{"", std::nullopt}, Case{"ABC1234", "ABC1234"}}) {
    update->ParamByName("P_NRPLACA").SetAsString(c.placa);
    // In the second and third rounds one of the two conditions in brackets can hold without a
    // value for the second P_CD only if the plate is null. In the second round it is "0", so the
    // row is updated only if that second occurrence got the code too.
    update->Execute();
    const std::optional<Variant> stored = Placa(code);
    ASSERT_TRUE(stored.has_value());
    if (c.stored) {
      EXPECT_EQ(stored->AsString(), *c.stored) << "placa '" << c.placa << "'";
    } else {
      EXPECT_TRUE(stored->IsClear()) << "placa '" << c.placa << "'";
    }
  }
}

TEST_P(XDbCommandTest, DriverErrorsPassThroughUnchanged) {
  const std::string code = Vehicle('E');
  auto insert = NewCommand("INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES (:P_CD, 'ORIGINAL')");
  insert->ParamByName("P_CD").SetAsString(code);
  // This run has to succeed, because the first case below executes the same command again to
  // produce the duplicate key.
  insert->Execute();

  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"a duplicate key", [&] { insert->Execute(); }},
      {"an unknown table",
       [&] { NewCommand("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1")->Execute(); }},
      {"an unknown procedure",
       [&] {
         // On an open connection, setting the name can already ask the server about the procedure.
         // The whole sequence is therefore part of the case, and the error may come from either
         // call.
         auto proc = NewProc();
         proc->SetStoredProcName("PROCEDURE_QUE_NAO_EXISTE");
         proc->ExecProc();
       }},
      {"a procedure that refuses its input",
       [&] {
         auto proc = NewProc();
         proc->Params().CreateParam(data::ftString, "P_CONTADOR", data::ptInput).SetAsString("X");
         // The parameters are well formed and the counter is named; the quantity of 0 is what the
         // procedure refuses, so the error comes from its body.
         proc->Params().CreateParam(data::ftInteger, "P_QTDE", data::ptInput).SetAsInteger(0);
         proc->SetStoredProcName(dbserver::kNovoCodigo);
         proc->ExecProc();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Just the two driver error classes are caught. An error wrapped in some other class would
    // escape from here and fail the test.
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const platform::base::ENativeDatabaseError& e) {
      EXPECT_TRUE(NativeKinds()) << e.what();
      EXPECT_NE(e.ErrorCode(), 0);
      // The connection keeps the code and message of the last error, and both must agree with the
      // exception the caller receives.
      EXPECT_EQ(e.ErrorCode(), connection_->LastErrorCode());
      EXPECT_EQ(e.Message(), connection_->LastErrorMessage());
    } catch (const drivers::EADOError& e) {
      EXPECT_FALSE(NativeKinds()) << e.what();
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  EXPECT_EQ(Placa(code)->AsString(), "ORIGINAL") << "the failed insert changed the row";
}

TEST_P(XDbCommandTest, ProcedureNameIsQualifiedForTheDriverAndReadBackBare) {
  auto proc = NewProc();
  proc->SetStoredProcName(dbserver::kNovoCodigo);
  EXPECT_EQ(proc->StoredProcName(), "NOVO_CODIGO");
  // The native drivers qualify the name with the user of the connection, ADO with the owner from
  // the settings, here GRADE. StoredProcName of the TXStoredProc leaves the qualifier out in both
  // cases, so callers read back the name they set.
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(proc->StoredProc())) {
    EXPECT_EQ(connection_->UserName(), kUser);
    EXPECT_EQ(native->StoredProcName(), std::string(kUser) + ".NOVO_CODIGO");
  } else {
    // A cast to a reference throws if the object is of another class, so a wrong driver object
    // fails the test here.
    auto& ado = dynamic_cast<TXADOStoredProc&>(*proc->StoredProc());
    EXPECT_EQ(ado.ProcedureName(), settings::GetDBOwner() + ".NOVO_CODIGO");
    EXPECT_EQ(settings::GetDBOwner(), "GRADE");
  }
}

TEST_P(XDbCommandTest, CounterProcedureTakesItsInputsAndHandsItsOutputBack) {
  // SQL Server writes procedure parameters with "@": Params may name them either way.
  std::vector<std::string> spellings = {""};
  // Oracle runs the loop once with plain names, SQL Server a second time with "@" before each
  // name.
  if (IsMSSQL(connection_->ServerType())) spellings.push_back("@");
  for (const std::string& at : spellings) {
    SCOPED_TRACE("spelling '" + at + "'");
    // Each id and each spelling draws from a counter of its own, so one round cannot explain the
    // numbers of another.
    const std::string counter = "XDB_" + std::string(GetParam()) + (at.empty() ? "" : "_AT");
    auto proc = NewProc();
    proc->Params().CreateParam(data::ftString, at + "P_CONTADOR", data::ptInput)
        .SetAsString(counter);
    proc->Params().CreateParam(data::ftInteger, at + "P_QTDE", data::ptInput).SetAsInteger(1);
    proc->Params().CreateParam(data::ftString, at + "P_SEQUENCIAL", data::ptOutput);
    // Taken before the procedure name is set, since setting it on an open connection matches the
    // list with the server's. The entries must be recognised in either spelling and keep the one
    // they were created with.
    const std::vector<std::string> declared = Names(proc->Params());
    proc->SetStoredProcName(dbserver::kNovoCodigo);
    int executed = 0;
    proc->SetAfterExecute(drivers::TAfterExecuteEvent(
        [&](platform::component::TObject* sender, bool) {
          EXPECT_EQ(sender, proc->StoredProc());
          ++executed;
        }));

    proc->ExecProc();
    const std::string first = proc->ParamByName(at + "P_SEQUENCIAL").AsString();
    proc->ExecProc();
    const std::string second = proc->ParamByName(at + "P_SEQUENCIAL").AsString();
    // std::stoll throws on an empty text, so a missing output has to stop the test before the
    // conversion.
    ASSERT_FALSE(first.empty()) << "the output never came back";
    // Only the step between two draws is compared, so the test does not depend on where the
    // counter stood before.
    EXPECT_EQ(std::stoll(second), std::stoll(first) + 1);
    // The draw advanced the counter P_CONTADOR named, so the input reached the procedure.
    const std::optional<Variant> stored = connection_.SelectOne(
        "SELECT NRSEQUENCIAL FROM CONTADOR WHERE NMCONTADOR = '" + counter + "'");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(static_cast<long long>(stored->AsFloat()), std::stoll(second));
    EXPECT_EQ(Names(proc->Params()), declared) << "entries were added or renamed";

    // Running the procedure renames the driver object to "StoredProc_" followed by its own address
    // as a decimal number, so two objects alive at the same time have different names.
    const std::string renamed =
        "StoredProc_" + std::to_string(reinterpret_cast<std::uintptr_t>(proc->StoredProc()));
    EXPECT_EQ(proc->StoredProc()->Name(), renamed);
    // The procedure returns its result through a parameter, and the driver object must not stay
    // open as a dataset after the run.
    EXPECT_FALSE(proc->StoredProc()->Active());
    EXPECT_EQ(executed, NativeKinds() ? 2 : 0) << "AfterExecute comes from the native drivers";
  }
}

TEST_P(XDbCommandTest, ProcedureParamsFollowTheServersList) {
  struct Case {
    const char* texto;
    const char* nulo;
  };
  // The empty text must arrive at the procedure as null, which it answers with "S". "0" is a value
  // like any other and gives "N".
  for (const Case& c : {Case{"", "S"}, Case{"0", "N"}}) {
    SCOPED_TRACE(std::string("P_TEXTO '") + c.texto + "'");
    auto proc = NewProc();
    proc->Params().CreateParam(data::ftString, "P_TEXTO", data::ptInput).SetAsString(c.texto);
    proc->Params().CreateParam(data::ftString, "P_NAO_EXISTE", data::ptInput).SetAsString("x");
    // The old value makes sure that the answer read after ExecProc was put there by the procedure.
    proc->Params().CreateParam(data::ftString, "P_NULO", data::ptOutput).SetAsString("antigo");
    proc->SetStoredProcName("ECO_XDB");
    // The entry the procedure lacks is gone; the parameters Params lacked are there, as
    // the server names them.
    EXPECT_EQ(proc->Params().FindParam("P_NAO_EXISTE"), nullptr);
    const std::string at = connection_->ServerType() == xdtCR_Oracle ||
                                   connection_->ServerType() == xdtADO_Oracle
                               ? ""
                               : "@";
    // Entries that were matched stay in front in the caller's spelling, even on SQL Server. Those
    // that were missing follow in the server's order and spelling, for example "@P_NUMERO" and
    // then "@P_DOBRO".
    EXPECT_EQ(Names(proc->Params()),
              (std::vector<std::string>{"P_TEXTO", "P_NULO", at + "P_NUMERO", at + "P_DOBRO"}));
    proc->ExecProc();
    EXPECT_EQ(proc->ParamByName("P_NULO").AsString(), c.nulo);
    EXPECT_TRUE(proc->ParamByName(at + "P_DOBRO").IsNull()) << "P_NUMERO was sent without value";

    // The same object runs again with a value, which must replace the null output of the first
    // run: 21 goes in and 42 comes back.
    proc->ParamByName(at + "P_NUMERO").SetAsFloat(21);
    proc->ExecProc();
    EXPECT_DOUBLE_EQ(proc->ParamByName(at + "P_DOBRO").AsFloat(), 42);
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, XDbCommandTest,
                         ::testing::Values(kOracleOnSqlite, kMssqlOnSqlite, kOracleOnPg,
                                           kMssqlOnPg),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so an id must not contain other characters.
                           return std::string("id") + info.param;
                         });

TEST_F(XDbTest, SwitchingTheServerTypeRebuildsTheDriverObjectsKeepingTheirContents) {
  TestConnection connection(kOracleOnSqlite);
  TXCommand command;
  command.SetConnection(connection.get());
  command.SQL().SetText("UPDATE VIATURA SET NRPLACA = :P_NRPLACA WHERE CDVIATURA = :P_CD");
  command.ParamByName("P_NRPLACA").SetAsString("TROCA01");
  // The check after Execute reads this vehicle back, and an UPDATE adds no row, so 0001 has to be
  // present in both databases.
  command.ParamByName("P_CD").SetAsString("0001");
  const std::string text = command.SQL().Text();
  // The connection must be open before the procedure gets its name. Its parameters are then filled
  // in from the server, and P_NUMERO below exists although the test creates none.
  connection->SetConnected(true);
  TXStoredProc proc;
  proc.SetConnection(connection.get());
  proc.SetStoredProcName("ECO_XDB");  // described on the server: the Oracle names stay
  proc.ParamByName("P_NUMERO").SetAsFloat(4);
  const std::vector<std::string> proc_params = Names(proc.Params());

  // Goes from Oracle to SQL Server and back, so that each kind is left once and entered once with
  // the contents carried over.
  for (const char* id : {kMssqlOnSqlite, kOracleOnSqlite}) {
    SCOPED_TRACE(id);
    connection.Switch(id);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(command.ServerType(), connection->ServerType());
    EXPECT_EQ(proc.ServerType(), connection->ServerType());
    if (NativeKinds()) {
      const bool oracle = connection->ServerType() == xdtCR_Oracle;
      // Checking for both classes shows that the old driver object is gone as well as that the new
      // one is right. With ADO the same class serves both server types, so there the class alone
      // is checked.
      EXPECT_EQ(dynamic_cast<drivers::TOraSQL*>(command.Command()) != nullptr, oracle);
      EXPECT_EQ(dynamic_cast<drivers::TMSSQL*>(command.Command()) != nullptr, !oracle);
      EXPECT_EQ(dynamic_cast<drivers::TOraStoredProc*>(proc.StoredProc()) != nullptr, oracle);
      EXPECT_EQ(dynamic_cast<drivers::TMSStoredProc*>(proc.StoredProc()) != nullptr, !oracle);
    } else {
      EXPECT_NE(dynamic_cast<drivers::TADOCommand*>(command.Command()), nullptr);
      EXPECT_NE(dynamic_cast<TXADOStoredProc*>(proc.StoredProc()), nullptr);
    }
    EXPECT_EQ(command.Command()->Name(), "Command");
    // A rebuilt object starts with the plain name; the suffix with the address is added when the
    // procedure runs. This check therefore has to come before ExecProc.
    EXPECT_EQ(proc.StoredProc()->Name(), "StoredProc");
    EXPECT_EQ(command.SQL().Text(), text);
    EXPECT_EQ(Names(command.Params()), (std::vector<std::string>{"P_NRPLACA", "P_CD"}));
    EXPECT_EQ(command.ParamByName("P_NRPLACA").AsString(), "TROCA01");
    EXPECT_EQ(proc.StoredProcName(), "ECO_XDB");
    // The names stay as Oracle described them, without "@", also while the connection is of the
    // SQL Server type.
    EXPECT_EQ(Names(proc.Params()), proc_params);
    EXPECT_DOUBLE_EQ(proc.ParamByName("P_NUMERO").AsFloat(), 4);

    // Both run on the new driver.
    connection->SetConnected(true);
    command.Execute();
    EXPECT_EQ(connection.SelectOne("SELECT NRPLACA FROM VIATURA WHERE CDVIATURA = '0001'")
                  ->AsString(),
              "TROCA01");
    proc.ExecProc();
    // The value 4 set before the first switch is still in place, so the procedure returns 8. On
    // SQL Server this also shows that the plain names find their "@" counterparts.
    EXPECT_DOUBLE_EQ(proc.ParamByName("P_DOBRO").AsFloat(), 8);
  }
}

TEST_F(XDbTest, WithoutAConnectionNothingRunsAndTheCallSaysSo) {
  TestConnection connection(kOracleOnSqlite);
  TXCommand command;
  command.SetName("xcmSemConexao");
  command.SetConnection(connection.get());
  // If this ran in spite of the missing connection it would empty the table, which the search for
  // a remaining row at the end would reveal.
  command.SQL().SetText("DELETE FROM VIATURA");
  TXStoredProc proc;
  proc.SetConnection(connection.get());
  // Attaching first and then detaching tests that the connection is really given up, which a
  // procedure that never had one would not show.
  proc.SetConnection(nullptr);
  command.SetConnection(nullptr);  // releases the driver command
  EXPECT_EQ(command.Command(), nullptr);
  try {
    command.Execute();
    ADD_FAILURE() << "a command without connection reported success";
  } catch (const platform::base::EDatabaseError& e) {
    // The message begins with the component's name, so that a form or module with many commands
    // shows which one lacks its connection.
    EXPECT_EQ(std::string(e.what()), "xcmSemConexao: Connection is not defined");
  }
  EXPECT_THROW(proc.ExecProc(), platform::base::EDatabaseError);
  // The connection itself must still work after both components have left it.
  connection->SetConnected(true);
  EXPECT_TRUE(connection.SelectOne("SELECT CDVIATURA FROM VIATURA").has_value());
}

TEST_F(XDbTest, ComponentsReadFromADescriptionAttachWhenLoaded) {
  using platform::component::RegisterClass;
  // The reader creates each component from the class name in the text, so the classes have to be
  // registered before ReadComponent meets them.
  RegisterClass<TXConnection>();
  RegisterClass<TXCommand>();
  RegisterClass<TXStoredProc>();
  platform::component::TDataModule module;
  platform::component::ReadComponent(module, R"(object dtmTeste: TDataModule
  object adcTeste: TXConnection
    ServerType = xdtCR_MSSQL
  end
  object xcmPlaca: TXCommand
    Connection = adcTeste
    SQL.Strings = (
      'UPDATE VIATURA SET NRPLACA = :P_NRPLACA'
      'WHERE CDVIATURA = :P_CDVIATURA')
    ParamCheck = True
    Params = <
      item
        DataType = ftString
        Name = 'P_NRPLACA'
        ParamType = ptInput
      end
      item
        DataType = ftString
        Name = 'P_CDVIATURA'
        ParamType = ptInput
      end>
  end
  object adsNovoCodigo: TXStoredProc
    Connection = adcTeste
    StoredProcName = 'NOVO_CODIGO'
    Params = <
      item
        DataType = ftString
        Name = 'P_CONTADOR'
        ParamType = ptInput
      end
      item
        DataType = ftFloat
        Name = 'P_QTDE'
        ParamType = ptInput
      end
      item
        DataType = ftString
        Name = 'P_SEQUENCIAL'
        ParamType = ptOutput
      end>
  end
end
)",
                                     "dtmTeste.txt");
  auto& connection = dynamic_cast<TXConnection&>(*module.FindComponent("adcTeste"));
  auto& command = dynamic_cast<TXCommand&>(*module.FindComponent("xcmPlaca"));
  auto& proc = dynamic_cast<TXStoredProc&>(*module.FindComponent("adsNovoCodigo"));
  // Loading reads nothing from the server: the procedure is described when it runs.
  EXPECT_FALSE(connection.Connected());
  // The type the settings give for the empty id counts, whatever ServerType the description names.
  EXPECT_EQ(connection.ServerType(), ServerTypeFromSettings(""));
  EXPECT_EQ(command.ServerType(), connection.ServerType());
  EXPECT_EQ(Names(command.Params()), (std::vector<std::string>{"P_NRPLACA", "P_CDVIATURA"}));
  EXPECT_EQ(proc.StoredProcName(), "NOVO_CODIGO");
  // The three entries are those of the description; with the connection closed nothing has been
  // matched with the server or added.
  EXPECT_EQ(proc.Params().Count(), 3);

  // A description carries no handler, so the connect string has to be supplied here before the
  // first connect. With no id bound to the thread, the empty id leads to the entries of 211.
  connection.SetBeforeConnect(platform::component::TNotifyEvent(
      [&connection](platform::component::TObject*) {
        connection.SetConnectString(settings::GetConnectString(""));
      }));
  connection.SetConnected(true);
  command.ParamByName("P_NRPLACA").SetAsString("LIDO01");
  command.ParamByName("P_CDVIATURA").SetAsString("0002");
  command.Execute();
  proc.ParamByName("P_CONTADOR").SetAsString("XDB_LIDO");
  proc.ParamByName("P_QTDE").SetAsFloat(1);
  proc.ExecProc();
  EXPECT_EQ(proc.ParamByName("P_SEQUENCIAL").AsString(), "1");
}

}  // namespace
}  // namespace xdb::testing
