// TXSqlStorage: the text of each linked component's dialect installed on link, on every
// refresh (also as message 1025) and when a data module is read; links that go away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/data_module.h"
#include "platform/component/reader.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/XDb.h"
#include "xdb/XSqlStorage.h"

namespace xdb::testing {
namespace {

using platform::component::TComponent;
using platform::component::TMessage;
using platform::component::TStringList;
using platform::component::TStrings;

std::vector<std::string> Lines(const TStrings& list) { return {list.begin(), list.end()}; }

// Writes the lines into the storage's list of that index, as a description does.
void SetLines(TXSqlStorage& storage, int index, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  storage.SetStatement(index, list);
}

// The address of a carrier, in the two dialects: concatenation is the difference.
const std::vector<std::string> kAddressOracle = {
    "SELECT TP.DSENDETRAN||', '||TP.SGESTADO||', '||MU.NMMUNICIPIO ENDERECO",
    "  FROM TRANSPORT TP, MUNICIPIO MU ",
    " WHERE (MU.CDPAIS   = TP.CDPAIS)  AND",
    "       (MU.SGESTADO = TP.SGESTADO)  AND",
    "       (MU.CDMUNICIPIO = TP.CDMUNICIPIO) AND",
    "       (TP.NRINSJURTRAN = :P_TRANSP)"};
const std::vector<std::string> kAddressMssql = {
    "SELECT TP.DSENDETRAN+', '+TP.SGESTADO+', '+MU.NMMUNICIPIO ENDERECO",
    "  FROM TRANSPORT TP, MUNICIPIO MU ",
    " WHERE (MU.CDPAIS   = TP.CDPAIS)  AND",
    "       (MU.SGESTADO = TP.SGESTADO)  AND",
    "       (MU.CDMUNICIPIO = TP.CDMUNICIPIO) AND",
    "       (TP.NRINSJURTRAN = :P_TRANSP)"};

// The first carrier of the demo data.
constexpr char kCarrier[] = "20000000000000";

TXDBType OracleKind() { return NativeKinds() ? xdtCR_Oracle : xdtADO_Oracle; }
TXDBType MssqlKind() { return NativeKinds() ? xdtCR_MSSQL : xdtADO_MSSQL; }

// A connection that connects with the connect string of the id it was last switched to, as
// a data module's BeforeConnect does.
class Connection {
 public:
  explicit Connection(std::string id) {
    connection.SetBeforeConnect(
        platform::component::TNotifyEvent([this](platform::component::TObject*) {
          connection.SetConnectString(settings::GetConnectString(id_));
        }));
    Switch(std::move(id));
  }

  void Switch(std::string id) {
    id_ = std::move(id);
    connection.SelectServerType(id_);
  }

  TXConnection connection;

 private:
  std::string id_;
};

class StorageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadXDbTestSettings(TestConnType());
    RegisterXDbClasses();
  }

  // The address of kCarrier, read column by column, as the storage's texts build it.
  static std::string ExpectedAddress(const std::string& oracle_id) {
    Connection db(oracle_id);
    TXQuery query;
    query.SetConnection(&db.connection);
    query.SQL().SetText(
        "SELECT TP.DSENDETRAN, TP.SGESTADO, MU.NMMUNICIPIO FROM TRANSPORT TP, MUNICIPIO MU "
        "WHERE MU.CDPAIS = TP.CDPAIS AND MU.SGESTADO = TP.SGESTADO AND "
        "MU.CDMUNICIPIO = TP.CDMUNICIPIO AND TP.NRINSJURTRAN = :P_TRANSP");
    query.ParamByName("P_TRANSP").SetAsString(kCarrier);
    db.connection.SetConnected(true);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    return query.FieldByName("DSENDETRAN")->AsString() + ", " +
           query.FieldByName("SGESTADO")->AsString() + ", " +
           query.FieldByName("NMMUNICIPIO")->AsString();
  }

  static void FillAddressTexts(TXSqlStorage& storage) {
    SetLines(storage, 1, kAddressOracle);
    SetLines(storage, 5, kAddressMssql);
  }

  // Opens the query on its (re)connected connection and reads ENDERECO.
  static std::string OpenAddress(Connection& db, TXQuery& query) {
    db.connection.SetConnected(true);
    query.Close();
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    return query.FieldByName("ENDERECO")->AsString();
  }
};

// The server object's queries wrap their own stored text in an outer select while the
// storage holds a flat one: the storage's text is what runs, in each kind's dialect, and
// the switch back restores the Oracle text line by line.
TEST_F(StorageTest, LinkedQueryRunsTheTextOfItsConnectionsDialect) {
  struct Engine {
    const char* name;
    const char* oracle_id;
    const char* mssql_id;
  };
  for (const Engine& e : {Engine{"SQLite", kOracleOnSqlite, kMssqlOnSqlite},
                          Engine{"PostgreSQL", kOracleOnPg, kMssqlOnPg}}) {
    SCOPED_TRACE(e.name);
    const std::string expected = ExpectedAddress(e.oracle_id);
    ASSERT_FALSE(expected.empty());

    Connection db(e.oracle_id);
    TXQuery query;
    query.SetConnection(&db.connection);
    query.SQL().SetText(
        "SELECT * FROM (SELECT 'x' ENDERECO FROM TRANSPORT WHERE NRINSJURTRAN = "
        ":P_TRANSP) V");
    query.ParamByName("P_TRANSP").SetAsString(kCarrier);
    TXSqlStorage storage;
    FillAddressTexts(storage);

    storage.SetXQuery(&query);
    EXPECT_EQ(Lines(query.SQL()), kAddressOracle);
    EXPECT_EQ(OpenAddress(db, query), expected);

    db.Switch(e.mssql_id);
    storage.RefreshDialect();
    EXPECT_EQ(Lines(query.SQL()), kAddressMssql);
    ASSERT_EQ(query.Params().Count(), 1);
    EXPECT_EQ(query.ParamByName("P_TRANSP").AsString(), kCarrier);  // kept over the install
    EXPECT_EQ(OpenAddress(db, query), expected);

    db.Switch(e.oracle_id);
    storage.RefreshDialect();
    EXPECT_EQ(Lines(query.SQL()), kAddressOracle);
    EXPECT_EQ(OpenAddress(db, query), expected);
  }
}

TEST_F(StorageTest, InstallRebuildsParamsKeepingTheValuesOfNamesThatStay) {
  Connection db(kOracleOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT 1 FROM TABELA WHERE NMTABELABD = :P_NOME AND DSTABELABD = :P_OLD");
  query.ParamByName("P_NOME").SetAsString("VIATURA");
  query.ParamByName("P_OLD").SetAsString("gone");
  TXSqlStorage storage;
  SetLines(storage, 1,
           {"SELECT 1 FROM TABELA", " WHERE NMTABELABD = :P_NOME AND DSTABELABD <> :P_NOVO"});

  storage.SetXQuery(&query);
  ASSERT_EQ(query.Params().Count(), 2);
  EXPECT_EQ(query.Params()[0].Name(), "P_NOME");
  EXPECT_EQ(query.Params()[0].AsString(), "VIATURA");
  EXPECT_EQ(query.Params()[1].Name(), "P_NOVO");
  EXPECT_TRUE(query.Params()[1].IsNull());
}

// The dialect is each component's own: by its connection's kind, or by its own server type
// when it has no connection.
TEST_F(StorageTest, EachLinkTakesTheDialectOfItsOwnConnection) {
  Connection oracle(kOracleOnSqlite);
  Connection mssql(kMssqlOnSqlite);
  TXQuery query;
  query.SetConnection(&oracle.connection);
  TXCommand insert;
  insert.SetConnection(&mssql.connection);
  TXCommand update;  // no connection, own type SQL Server
  update.ServerTypeChanged(MssqlKind());
  TXCommand remove;  // no connection, own type Oracle
  remove.ServerTypeChanged(OracleKind());

  const std::vector<std::string> names = {"SQLORACLE",      "InsertCmdORA",  "UpdateCmdORA",
                                          "DeleteCmdORA",   "SQLMSSQL",      "InsertCmdMSSQL",
                                          "UpdateCmdMSSQL", "DeleteCmdMSSQL"};
  TXSqlStorage storage;
  for (int i = 1; i <= 8; ++i) {
    SetLines(storage, i, {"-- " + names[i - 1], "SELECT 1 FROM TABELA"});
  }
  storage.SetXQuery(&query);
  storage.SetXCmdInsert(&insert);
  storage.SetXCmdUpdate(&update);
  storage.SetXCmdDelete(&remove);

  EXPECT_EQ(DialectNameOf(query), "ORACLE");
  EXPECT_EQ(DialectNameOf(insert), "MSSQL");
  EXPECT_EQ(DialectNameOf(update), "MSSQL");
  EXPECT_EQ(DialectNameOf(remove), "ORACLE");
  EXPECT_EQ(query.SQL()[0], "-- SQLORACLE");
  EXPECT_EQ(insert.SQL()[0], "-- InsertCmdMSSQL");
  EXPECT_EQ(update.SQL()[0], "-- UpdateCmdMSSQL");
  EXPECT_EQ(remove.SQL()[0], "-- DeleteCmdORA");

  // A connection's kind outweighs the component's own type.
  update.SetConnection(&oracle.connection);
  storage.RefreshDialect();
  EXPECT_EQ(update.SQL()[0], "-- UpdateCmdORA");
}

// Commands installed from the storage write and delete through their own kind's text.
TEST_F(StorageTest, LinkedCommandsRunTheirInstalledText) {
  Connection db(kMssqlOnSqlite);
  TXCommand insert;
  insert.SetConnection(&db.connection);
  TXCommand remove;
  remove.SetConnection(&db.connection);
  TXQuery count;
  count.SetConnection(&db.connection);
  count.SQL().SetText("SELECT COUNT(*) N FROM TABELA WHERE NMTABELABD = 'XSS_TESTE'");
  TXSqlStorage storage;
  // The Oracle texts would fail if they ran: the table is misspelt there.
  SetLines(storage, 2, {"INSERT INTO TABELAX VALUES (:P_NOME, :P_DS)"});
  SetLines(storage, 4, {"DELETE FROM TABELAX WHERE NMTABELABD = :P_NOME"});
  SetLines(storage, 6, {"INSERT INTO TABELA (NMTABELABD, DSTABELABD)", "VALUES (:P_NOME, :P_DS)"});
  SetLines(storage, 8, {"DELETE FROM TABELA", " WHERE NMTABELABD = :P_NOME"});
  storage.SetXCmdInsert(&insert);
  storage.SetXCmdDelete(&remove);
  db.connection.SetConnected(true);

  insert.ParamByName("P_NOME").SetAsString("XSS_TESTE");
  insert.ParamByName("P_DS").SetAsString("teste");
  insert.Execute();
  count.Open();
  EXPECT_EQ(count.FieldByName("N")->AsInteger(), 1);
  remove.ParamByName("P_NOME").SetAsString("XSS_TESTE");
  remove.Execute();
  count.Close();
  count.Open();
  EXPECT_EQ(count.FieldByName("N")->AsInteger(), 0);
}

TEST_F(StorageTest, EmptyListInstallsAnEmptyStatement) {
  Connection db(kMssqlOnSqlite);
  TXQuery query;
  query.SetConnection(&db.connection);
  query.SQL().SetText("SELECT 1 FROM TABELA");
  TXCommand command;
  command.SetConnection(&db.connection);
  command.SQL().SetText("DELETE FROM TABELA");
  TXSqlStorage storage;
  SetLines(storage, 1, kAddressOracle);
  SetLines(storage, 3, {"UPDATE TABELA SET DSTABELABD = NULL"});
  storage.SetXQuery(&query);
  storage.SetXCmdUpdate(&command);
  EXPECT_EQ(query.SQL().Count(), 0);
  EXPECT_EQ(command.SQL().Count(), 0);

  db.Switch(kOracleOnSqlite);
  storage.RefreshDialect();
  EXPECT_EQ(Lines(query.SQL()), kAddressOracle);
  EXPECT_EQ(Lines(command.SQL()), std::vector<std::string>{"UPDATE TABELA SET DSTABELABD = NULL"});
}

TEST_F(StorageTest, DesignEnvironmentLinksWithoutInstalling) {
  TXQuery query;
  query.SQL().SetText("SELECT 1 FROM TABELA");
  TXSqlStorage storage;
  storage.SetDesigning(true);
  SetLines(storage, 1, kAddressOracle);
  storage.SetXQuery(&query);
  EXPECT_EQ(storage.XQuery(), &query);
  EXPECT_EQ(Lines(query.SQL()), std::vector<std::string>{"SELECT 1 FROM TABELA"});
}

// A destroyed component must not stay linked: the next refresh would write into freed
// memory. It goes from every link that held it, whoever destroys it.
TEST_F(StorageTest, DestroyedLinkIsClearedAndSkippedByTheRefresh) {
  struct Case {
    const char* name;
    bool owned;  // destroyed by the owner the storage shares, or through its own pointer
  };
  for (const Case& c : {Case{"owned", true}, Case{"free", false}}) {
    SCOPED_TRACE(c.name);
    Connection db(kOracleOnSqlite);
    TComponent module;
    TXQuery& query = module.InsertComponent(std::make_unique<TXQuery>());
    query.SetConnection(&db.connection);
    std::unique_ptr<TXCommand> free_command;
    TXCommand* command = nullptr;
    if (c.owned) {
      command = &module.InsertComponent(std::make_unique<TXCommand>());
    } else {
      free_command = std::make_unique<TXCommand>();
      command = free_command.get();
    }
    command->SetConnection(&db.connection);
    TXSqlStorage& storage = module.InsertComponent(std::make_unique<TXSqlStorage>());
    SetLines(storage, 1, {"SELECT 1 FROM TABELA"});
    SetLines(storage, 3, {"UPDATE TABELA SET DSTABELABD = NULL"});
    SetLines(storage, 4, {"DELETE FROM TABELA"});
    storage.SetXQuery(&query);
    storage.SetXCmdUpdate(command);
    storage.SetXCmdDelete(command);

    if (c.owned) {
      module.DestroyComponent(*command);
    } else {
      free_command.reset();
    }
    EXPECT_EQ(storage.XCmdUpdate(), nullptr);
    EXPECT_EQ(storage.XCmdDelete(), nullptr);
    EXPECT_EQ(storage.XQuery(), &query);
    SetLines(storage, 1, {"SELECT 2 FROM TABELA"});
    storage.RefreshDialect();
    EXPECT_EQ(query.SQL()[0], "SELECT 2 FROM TABELA");
  }
}

// The hosting layer sends message 1025 to every component whose class name is
// "TXSQLStorage" without regard to case.
TEST_F(StorageTest, RefreshArrivesAsMessage1025) {
  Connection db(kOracleOnSqlite);
  TComponent module;
  TXQuery& query = module.InsertComponent(std::make_unique<TXQuery>());
  query.SetConnection(&db.connection);
  TXSqlStorage& storage = module.InsertComponent(std::make_unique<TXSqlStorage>());
  FillAddressTexts(storage);
  storage.SetXQuery(&query);
  EXPECT_TRUE(storage.ClassNameIs("TXSQLStorage"));

  db.Switch(kMssqlOnSqlite);
  TMessage other{kRefreshDialectMessage + 1};
  storage.Dispatch(other);
  EXPECT_EQ(Lines(query.SQL()), kAddressOracle);
  TMessage refresh{kRefreshDialectMessage};
  storage.Dispatch(refresh);
  EXPECT_EQ(Lines(query.SQL()), kAddressMssql);

  db.Switch(kOracleOnSqlite);
  TMessage broadcast{kRefreshDialectMessage};
  platform::component::BroadcastMessage(module, broadcast);
  EXPECT_EQ(Lines(query.SQL()), kAddressOracle);
}

// Links are references resolved after the whole description is read, the query's
// connection first: the query, still loading, receives the storage's text of the
// connection's dialect, and its Loaded hands it to the driver.
TEST_F(StorageTest, ReadingAModuleInstallsTheStorageText) {
  platform::component::TDataModule module;
  platform::component::ReadComponent(
      module,
      "object dtmTeste: TDataModule\n"
      "  object adcTeste: TXConnection\n"
      "    ServerType = xdtCR_MSSQL\n"
      "  end\n"
      "  object xqryRetTranp: TXQuery\n"
      "    Connection = adcTeste\n"
      "    SQL.Strings = (\n"
      "      'SELECT * FROM (SELECT ''x'' ENDERECO FROM TRANSPORT' \n"
      "      '  WHERE NRINSJURTRAN = :P_TRANSP) V')\n"
      "    Params = <\n"
      "      item\n"
      "        DataType = ftString\n"
      "        Name = 'P_TRANSP'\n"
      "        ParamType = ptInput\n"
      "      end>\n"
      "  end\n"
      "  object xssRetTranp: TXSqlStorage\n"
      "    XQuery = xqryRetTranp\n"
      "    SQLORACLE.Strings = (\n"
      "      'SELECT TP.DSENDETRAN||'#39', '#39'||TP.SGESTADO||'#39', '#39'||MU.NMMUNICIPIO "
      "ENDERECO'\n"
      "      '  FROM TRANSPORT TP, MUNICIPIO MU '\n"
      "      ' WHERE (MU.CDPAIS   = TP.CDPAIS)  AND'\n"
      "      '       (MU.SGESTADO = TP.SGESTADO)  AND'\n"
      "      '       (MU.CDMUNICIPIO = TP.CDMUNICIPIO) AND'\n"
      "      '       (TP.NRINSJURTRAN = :P_TRANSP)')\n"
      "    SQLMSSQL.Strings = (\n"
      "      'SELECT TP.DSENDETRAN+'#39', '#39'+TP.SGESTADO+'#39', '#39'+MU.NMMUNICIPIO ENDERECO'\n"
      "      '  FROM TRANSPORT TP, MUNICIPIO MU '\n"
      "      ' WHERE (MU.CDPAIS   = TP.CDPAIS)  AND'\n"
      "      '       (MU.SGESTADO = TP.SGESTADO)  AND'\n"
      "      '       (MU.CDMUNICIPIO = TP.CDMUNICIPIO) AND'\n"
      "      '       (TP.NRINSJURTRAN = :P_TRANSP)')\n"
      "  end\n"
      "end\n",
      "dtmTeste.txt");
  auto* storage = dynamic_cast<TXSqlStorage*>(module.FindComponent("xssRetTranp"));
  auto* query = dynamic_cast<TXQuery*>(module.FindComponent("xqryRetTranp"));
  ASSERT_NE(storage, nullptr);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(Lines(storage->Statement(5)), kAddressMssql);
  // The stored ServerType does not count: the settings name Oracle for the default id.
  EXPECT_EQ(Lines(query->SQL()), kAddressOracle);
  ASSERT_EQ(query->Params().Count(), 1);
  EXPECT_EQ(query->Params()[0].Name(), "P_TRANSP");
}

TEST_F(StorageTest, StatementIndexOutsideTheTwelveListsIsRefused) {
  TXSqlStorage storage;
  for (int index : {0, 13, -1}) {
    EXPECT_THROW(storage.Statement(index), platform::base::EListError) << index;
  }
  EXPECT_EQ(storage.Statement(12).Count(), 0);
}

}  // namespace
}  // namespace xdb::testing
