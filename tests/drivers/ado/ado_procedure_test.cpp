// Stored procedures through the stand-in providers: parameters read from the server
// ("@" names on SQL Server) and output parameters read back after the call.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dbserver/product/procedure_table.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "tests/drivers/ado/ado_backends.h"

namespace platform::drivers {
namespace {

using testing::On;
using testing::ProviderCase;
using testing::Via;

// P_VALOR in, P_DOBRO out (twice the input), P_CONTA in and out (plus one).
void RegisterDobro() {
  // SetUp registers this again for each test, under the same name and with the same definition.
  dbserver::StandardProcedures().Register(
      {"ADO_DOBRO",
       {{"P_VALOR", dbserver::ColumnType::kFloat, dbserver::ParameterDirection::kInput},
        {"P_DOBRO", dbserver::ColumnType::kFloat, dbserver::ParameterDirection::kOutput},
        {"P_CONTA", dbserver::ColumnType::kInteger, dbserver::ParameterDirection::kInputOutput}},
       [](dbserver::ProcedureCall& call) {
         // The body uses the plain names even when the caller sees them with "@": the prefix
         // belongs to the provider's side, not to the registered procedure.
         call.SetOutput("P_DOBRO", call.Input("P_VALOR").AsFloat() * 2);
         call.SetOutput("P_CONTA", call.Input("P_CONTA").AsInteger() + 1);
       }});
}

// Each test gets a fresh database and an open connection for its provider and engine pair.
class AdoProcedureTest : public ::testing::TestWithParam<ProviderCase> {
 protected:
  void SetUp() override {
    // Registered before the connection opens, so the procedure is there by the time a test asks
    // the server to describe it.
    RegisterDobro();
    database_ = std::make_unique<testing::TestDatabase>(GetParam());
    connection_.SetConnectionString(database_->ConnectionString());
    connection_.Open();
  }
  bool MSSQL() const { return GetParam().via == Via::kMSSQLStandIn; }

  // Declared before connection_, so it is destroyed after it: the connection goes while its
  // database still exists.
  std::unique_ptr<testing::TestDatabase> database_;
  TADOConnection connection_;
};

TEST_P(AdoProcedureTest, DescribesTheProcedureAndReadsItsOutputsBack) {
  const std::string at = MSSQL() ? "@" : "";
  // The bare name and the owner-qualified one must both lead to the same procedure; the owner is
  // dbo on SQL Server and GRADE on Oracle.
  for (const std::string& name :
       {std::string("ADO_DOBRO"), MSSQL() ? std::string("dbo.ADO_DOBRO") : "GRADE.ADO_DOBRO"}) {
    TADOStoredProc proc;
    proc.SetConnection(&connection_);
    proc.SetProcedureName(name);
    // No parameter is declared by hand, so names, directions and types checked below come from the
    // server's description.
    proc.Parameters().Refresh();
    // Stops the test on a wrong count, since the checks below index up to element 2.
    ASSERT_EQ(proc.Parameters().Count(), 3) << name;
    EXPECT_EQ(proc.Parameters()[0].Name(), at + "P_VALOR");
    EXPECT_EQ(proc.Parameters()[0].Direction(), pdInput);
    EXPECT_EQ(proc.Parameters()[1].Name(), at + "P_DOBRO");
    EXPECT_EQ(proc.Parameters()[1].Direction(), pdOutput);
    EXPECT_EQ(proc.Parameters()[1].DataType(), data::ftFloat);
    EXPECT_EQ(proc.Parameters()[2].Direction(), pdInputOutput);

    // Only the input and the input-output parameter get values; P_DOBRO is left for the call to
    // fill.
    proc.Parameters().ParamByName(at + "P_VALOR").SetValue(21.0);
    proc.Parameters().ParamByName(at + "P_CONTA").SetValue(6);
    proc.ExecProc();
    // 21.0 * 2 gives 42.0 and 6 + 1 gives 7; the pure input must still hold 21.0 after the outputs
    // are copied back.
    EXPECT_EQ(proc.Parameters().ParamByName(at + "P_DOBRO").Value().AsFloat(), 42.0);
    EXPECT_EQ(proc.Parameters().ParamByName(at + "P_CONTA").Value().AsInteger(), 7);
    EXPECT_EQ(proc.Parameters().ParamByName(at + "P_VALOR").Value().AsFloat(), 21.0);
  }
}

TEST_P(AdoProcedureTest, ReportsAProcedureTheServerDoesNotHave) {
  TADOStoredProc proc;
  proc.SetConnection(&connection_);
  proc.SetProcedureName("ADO_NAO_EXISTE");
  EXPECT_THROW(proc.Parameters().Refresh(), EADOError);
  // ExecProc must fail by itself too, not only after a failed Refresh.
  EXPECT_THROW(proc.ExecProc(), EADOError);

  // The name is a registered one, so the missing connection is what raises the error here.
  TADOStoredProc detached;
  detached.SetProcedureName("ADO_DOBRO");
  EXPECT_THROW(detached.Parameters().Refresh(), EADOError);
}

// Through ODBC the server's own function is described and called, with its own names.
TEST(AdoOdbcProcedureTest, CallsAPostgreSqlFunctionWithOutputParameters) {
  const ProviderCase c{Via::kOdbc, On::kPostgreSql};
  testing::TestDatabase database(c);
  // The function is created over a direct session before the ADO connection opens. Its SELECT
  // yields the OUT and INOUT values in declaration order: p_dobro, then p_conta.
  dbserver::OpenSession(database.Locator(), dbserver::Login{testing::kUser, ""})
      ->ExecuteScript(
          "CREATE FUNCTION ado_dobro(p_valor DOUBLE PRECISION, OUT p_dobro DOUBLE PRECISION, "
          "INOUT p_conta INTEGER) AS 'SELECT p_valor * 2, p_conta + 1' LANGUAGE sql");
  TADOConnection connection;
  connection.SetConnectionString(database.ConnectionString());
  connection.Open();
  TADOStoredProc proc;
  proc.SetConnection(&connection);
  proc.SetProcedureName("ado_dobro");
  proc.Parameters().Refresh();
  // The function declares its parameters in lower case, yet they must be found by upper-case names
  // and without a prefix.
  ASSERT_NE(proc.Parameters().FindParam("P_VALOR"), nullptr);
  EXPECT_EQ(proc.Parameters().ParamByName("P_VALOR").Direction(), pdInput);
  EXPECT_EQ(proc.Parameters().ParamByName("P_DOBRO").Direction(), pdOutput);
  EXPECT_EQ(proc.Parameters().ParamByName("P_CONTA").Direction(), pdInputOutput);
  proc.Parameters().ParamByName("P_VALOR").SetValue(2.5);
  proc.Parameters().ParamByName("P_CONTA").SetValue(9);
  proc.ExecProc();
  // 2.5 * 2 gives 5.0 and 9 + 1 gives 10, computed by the server's function rather than by the
  // registered body.
  EXPECT_EQ(proc.Parameters().ParamByName("P_DOBRO").Value().AsFloat(), 5.0);
  EXPECT_EQ(proc.Parameters().ParamByName("P_CONTA").Value().AsInteger(), 10);
}

// Two providers over two engines give four cases, so the two TEST_P bodies run eight times.
INSTANTIATE_TEST_SUITE_P(StandIns, AdoProcedureTest,
                         ::testing::Values(ProviderCase{Via::kOracleStandIn, On::kSqlite},
                                           ProviderCase{Via::kMSSQLStandIn, On::kSqlite},
                                           ProviderCase{Via::kOracleStandIn, On::kPostgreSql},
                                           ProviderCase{Via::kMSSQLStandIn, On::kPostgreSql}),
                         [](const auto& info) {
                           // The printed case becomes part of the test's name, so it must differ
                           // between cases and hold only characters GoogleTest accepts there.
                           std::ostringstream name;
                           testing::PrintTo(info.param, &name);
                           return name.str();
                         });

}  // namespace
}  // namespace platform::drivers
