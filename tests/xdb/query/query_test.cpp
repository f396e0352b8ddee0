// TXQuery: the parameter transfer, the statement and parameter lists, the rebuild of the
// driver dataset when the server type changes, the links, the settings per driver kind,
// the forwarded events and the driver's errors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/data_module.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ms/ms_connection.h"
#include "platform/drivers/ora/ora_session.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/x_fields.h"
#include "xdb/x_query.h"

namespace xdb::testing {
namespace {

namespace component = platform::component;
namespace data = platform::data;
namespace drivers = platform::drivers;

using platform::base::Variant;
using platform::broker::TDataSetProvider;

// One driver parameter as the driver holds it.
struct DriverParam {
  Variant value;
  data::TFieldType type;
};

// Every driver parameter of that name, in the driver's order (ADO lists one per
// occurrence).
std::vector<DriverParam> DriverParams(const TXQuery& query, std::string_view name) {
  // A query without a driver dataset, or with one of neither family, gives an empty list, because
  // dynamic_cast of a null or unrelated pointer yields null. Callers therefore assert the size
  // before they index.
  std::vector<DriverParam> out;
  if (auto* native = dynamic_cast<drivers::TCustomDADataSet*>(query.Query())) {
    for (int i = 0; i < native->Params().Count(); ++i) {
      const data::TParam& p = native->Params()[i];
      if (platform::base::SameText(p.Name(), name)) out.push_back({p.Value(), p.DataType()});
    }
  } else if (auto* ado = dynamic_cast<drivers::TCustomADODataSet*>(query.Query())) {
    for (int i = 0; i < ado->Parameters().Count(); ++i) {
      const drivers::TParameter& p = ado->Parameters()[i];
      if (platform::base::SameText(p.Name(), name)) out.push_back({p.Value(), p.DataType()});
    }
  }
  return out;
}

// Lists the names from the query's own parameter list, not the driver's. Comparing the whole
// vector checks order and count as well as spelling.
std::vector<std::string> ParamNames(const TXQuery& query) {
  std::vector<std::string> names;
  for (int i = 0; i < query.Params().Count(); ++i) names.push_back(query.Params()[i].Name());
  return names;
}

int PackedRows(TDataSetProvider& provider) {
  // Starts at -1 so that a call which left the count untouched cannot pass for an empty packet.
  int rows = -1;
  Variant params;
  Variant owner_data;
  provider.GetRecords(-1, rows, 0, "", params, owner_data);
  return rows;
}

// The data module owns the connection and the queries, and tests hold plain references to them.
// Such a reference ends with DestroyComponent or with the fixture. SetUp leaves the connection
// open on the Oracle id, and a test moves to another database through Use.
class QueryTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the first SetUp, which already needs the settings to look up a connect
  // string.
  static void SetUpTestSuite() { LoadXDbTestSettings(TestConnType()); }

  void SetUp() override {
    module_ = std::make_unique<component::TDataModule>();
    connection_ = &module_->InsertComponent(std::make_unique<TXConnection>());
    connection_->SetName("adcTeste");
    // As the data modules do: the connect string of the id in use.
    connection_->SetBeforeConnect(component::TNotifyEvent([this](component::TObject*) {
      // Reads id_ at the moment of connecting rather than a copy taken here, so the one handler
      // serves each later Use.
      connection_->SetConnectString(settings::GetConnectString(id_));
    }));
    Use(kOracleOnSqlite);
  }

  // Connects to the database of id, switching kinds when its settings name another.
  void Use(const std::string& id) {
    // The order matters: the connection closes before its kind changes, and id_ is set before the
    // reconnect because the BeforeConnect handler looks up the connect string by it.
    connection_->SetConnected(false);
    id_ = id;
    connection_->SelectServerType(id);
    connection_->SetConnected(true);
  }

  // The query belongs to the module and is attached to the connection before it gets its text.
  // Tests that loop over the ids reuse one name and destroy the former query at the end of each
  // pass.
  TXQuery& AddQuery(const std::string& name, const std::string& sql) {
    auto& query = module_->InsertComponent(std::make_unique<TXQuery>());
    query.SetName(name);
    query.SetConnection(connection_);
    query.SQL().SetText(sql);
    return query;
  }

  template <typename C>
  C& Add(const std::string& name) {
    auto& created = module_->InsertComponent(std::make_unique<C>());
    created.SetName(name);
    return created;
  }

  std::unique_ptr<component::TDataModule> module_;
  TXConnection* connection_ = nullptr;
  std::string id_;
};

// The rules by which a parameter's value reaches the driver, on both products of the kind.
TEST_F(QueryTest, TransferRulesForValuesAndTypes) {
  // The set step runs after the parameter was declared ftString, so it may change the type too.
  // The null flag and the text state what the driver must hold afterwards.
  struct Case {
    const char* what;
    std::function<void(data::TParam&)> set;
    bool null;
    std::string text;  // when not null
  };
  const std::vector<Case> cases = {
      {"empty string", [](data::TParam& p) { p.SetAsString(""); }, true, ""},
      {"zero as text", [](data::TParam& p) { p.SetAsString("0"); }, false, "0"},
      {"integer zero", [](data::TParam& p) { p.SetAsInteger(0); }, false, "0"},
      {"never assigned", [](data::TParam&) {}, true, ""},
      {"text not convertible to the type",
       [](data::TParam& p) {
         // The text goes in first and the type changes afterwards, which leaves "abc" under a
         // declared ftInteger. The driver is expected to get a null, and Open must not throw.
         p.SetAsString("abc");
         p.SetDataType(data::ftInteger);
       },
       true, ""},
  };
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    Use(id);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(id) + ": " + c.what);
      TXQuery& query = AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_X");
      data::TParam& p = query.ParamByName("P_X");
      // Declared before the case runs, so that even the never assigned parameter has a type to
      // send. A case may replace it, which is why the last check compares with p.DataType() and
      // not with ftString.
      p.SetDataType(data::ftString);
      c.set(p);
      // Open itself performs the transfer; no TransferParams call is needed before it.
      EXPECT_NO_THROW(query.Open());
      const std::vector<DriverParam> driver = DriverParams(query, "P_X");
      ASSERT_EQ(driver.size(), 1u);
      EXPECT_EQ(driver[0].value.IsNull(), c.null);
      if (!c.null) {
        EXPECT_EQ(driver[0].value.AsString(), c.text);
      }
      // The declared type travels with a null too.
      EXPECT_EQ(driver[0].type, p.DataType());
      module_->DestroyComponent(query);
    }
  }
}

// The native Oracle kind has no graphic parameters: they travel as blobs.
TEST_F(QueryTest, GraphicParameterTravelsAsBlobOnNativeOracleOnly) {
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    Use(id);
    SCOPED_TRACE(id);
    TXQuery& query = AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_X");
    // Bytes first, type second: the parameter must end up declared as ftGraphic, whatever type the
    // blob setter gave it.
    query.ParamByName("P_X").SetAsBlob(platform::base::Bytes{1, 2, 3});
    query.ParamByName("P_X").SetDataType(data::ftGraphic);
    // Called directly instead of through Open, so the statement, which would compare a text column
    // with raw bytes, is never run.
    query.TransferParams();
    const std::vector<DriverParam> driver = DriverParams(query, "P_X");
    ASSERT_EQ(driver.size(), 1u);
    // When the settings select the ADO kinds, neither id has the type xdtCR_Oracle, and both
    // passes expect ftGraphic.
    EXPECT_EQ(driver[0].type,
              connection_->ServerType() == xdtCR_Oracle ? data::ftBlob : data::ftGraphic);
    EXPECT_FALSE(driver[0].value.IsNull());
    EXPECT_EQ(query.ParamByName("P_X").DataType(), data::ftGraphic);  // the own list keeps it
    module_->DestroyComponent(query);
  }
}

// The vehicle list's texts use one name at several places; ADO lists every occurrence.
TEST_F(QueryTest, EveryOccurrenceOfANameReceivesItsValue) {
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    Use(id);
    SCOPED_TRACE(id);
    TXQuery& query = AddQuery("xqryTeste",
                              "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL "
                              "AND CDFILIAL <> :P_DTHRENTGRADE AND CDFILIAL >= :P_CDFILIAL "
                              "AND CDFILIAL <> :P_DTHRENTGRADE AND CDFILIAL <= :P_CDFILIAL");
    // Five occurrences collapse into two entries, in the order of first appearance.
    EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"P_CDFILIAL", "P_DTHRENTGRADE"}));
    query.ParamByName("P_CDFILIAL").SetAsString("0001");
    query.ParamByName("P_DTHRENTGRADE").SetAsString("0002");
    query.Open();
    // Branch 0001 passes all five comparisons: equal to 0001, different from 0002, and within 0001
    // to 0001. An occurrence left null would make its comparison unknown and the result empty, so
    // the single row already shows that each one was filled.
    EXPECT_EQ(query.RecordCount(), 1);
    // The native drivers hold one parameter per name. ADO holds one per occurrence: three for
    // P_CDFILIAL and two for P_DTHRENTGRADE.
    const std::size_t per_name_a = NativeKinds() ? 1 : 3;
    const std::size_t per_name_b = NativeKinds() ? 1 : 2;
    const std::vector<DriverParam> a = DriverParams(query, "P_CDFILIAL");
    const std::vector<DriverParam> b = DriverParams(query, "P_DTHRENTGRADE");
    ASSERT_EQ(a.size(), per_name_a);
    ASSERT_EQ(b.size(), per_name_b);
    for (const DriverParam& d : a) EXPECT_EQ(d.value.AsString(), "0001");
    for (const DriverParam& d : b) EXPECT_EQ(d.value.AsString(), "0002");
    EXPECT_EQ(query.Params().Count(), 2);
    module_->DestroyComponent(query);
  }
}

// Values follow the name, not the position: B moves from second to first place and keeps "Filial",
// C arrives as null, and asking for the dropped A throws.
TEST_F(QueryTest, NewStatementTextKeepsTheValuesOfNamesThatStay) {
  TXQuery& query =
      AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :A OR NMFILIAL = :B");
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"A", "B"}));
  query.ParamByName("A").SetAsString("0001");
  query.ParamByName("B").SetAsString("Filial");
  query.SQL().SetText("SELECT CDFILIAL FROM FILIAL WHERE NMFILIAL = :B AND CDFILIAL = :C");
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(query.ParamByName("B").AsString(), "Filial");
  EXPECT_TRUE(query.ParamByName("C").IsNull());
  EXPECT_THROW(query.ParamByName("A"), platform::base::EDatabaseError);
  // Editing the list in place is a change of the statement as well.
  query.SQL().Put(0, "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :C");
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"C"}));
}

TEST_F(QueryTest, EventsComeFromTheDriverAndBeforeOpenPrecedesTheTransfer) {
  TXQuery& query = AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_X");
  std::vector<std::string> seen;
  // Builds a handler that appends its name to the shared log. It also checks that the sender is
  // the inner driver dataset, since the events are the driver's own and are passed on.
  auto record = [&](const char* name) {
    return TXQuery::TDataSetNotifyEvent([&seen, &query, name](data::TDataSet* dataset) {
      EXPECT_EQ(dataset, query.Query()) << name;
      seen.push_back(name);
    });
  };
  query.SetAfterOpen(record("AfterOpen"));
  // Only the native drivers fetch in steps of their own.
  query.SetAfterFetch(record("AfterFetch"));
  query.SetBeforeFetch(drivers::TBeforeFetchEvent([&](data::TDataSet* dataset, bool&) {
    EXPECT_EQ(dataset, query.Query());
    seen.push_back("BeforeFetch");
  }));
  query.SetBeforeClose(record("BeforeClose"));
  query.SetAfterClose(record("AfterClose"));
  // The handler's value is the one the statement runs with.
  query.SetBeforeOpen(TXQuery::TDataSetNotifyEvent([&](data::TDataSet* dataset) {
    EXPECT_EQ(dataset, query.Query());
    seen.push_back("BeforeOpen");
    query.ParamByName("P_X").SetAsString("0002");
  }));
  // Deliberately a different value from the one the BeforeOpen handler sets. If the transfer ran
  // before the event, row 0001 would come back instead of 0002.
  query.ParamByName("P_X").SetAsString("0001");
  query.Open();
  ASSERT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.FieldByName("CDFILIAL")->AsString(), "0002");
  query.Close();
  // On the native kinds the first fetch happens inside Open, so its two events fall between
  // BeforeOpen and AfterOpen.
  const std::vector<std::string> expected =
      NativeKinds()
          ? std::vector<std::string>{"BeforeOpen", "BeforeFetch", "AfterFetch",
                                     "AfterOpen",  "BeforeClose", "AfterClose"}
          : std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"};
  EXPECT_EQ(seen, expected);

  // A record filter of the query decides over the driver's rows.
  query.SetBeforeOpen({});
  // The BeforeOpen handler has to be gone by the time this text is opened: it asks for P_X, which
  // the new statement lacks, and ParamByName throws for an unknown name.
  query.SQL().SetText("SELECT CDFILIAL FROM FILIAL");
  query.SetOnFilterRecord(TXQuery::TFilterRecordEvent([](data::TDataSet* dataset, bool& accept) {
    accept = dataset->FieldByName("CDFILIAL").AsString() == "0002";
  }));
  // The table has two branches; the handler accepts 0002 alone, which leaves a count of one.
  query.SetFiltered(true);
  query.Open();
  EXPECT_EQ(query.RecordCount(), 1);
}

// A server type switch rebuilds the driver dataset; links, persistent fields, statement,
// parameters and settings move to the new one, which then runs.
TEST_F(QueryTest, ServerTypeSwitchMovesEverythingToTheNewDriverDataset) {
  TXQuery& master = AddQuery("xqryFilial", "SELECT CDFILIAL FROM FILIAL");
  auto& source = Add<data::TDataSource>("dsFilial");
  master.SetDataSource(&source);
  TXQuery& query = AddQuery("xqryViatura",
                            "SELECT CDVIATURA, QTCAPACIVIAT, NRPLACA FROM VIATURA "
                            "WHERE CDVIATURA >= :P_CDVIATURA ORDER BY CDVIATURA");
  query.SetMasterSource(&source);
  auto& provider = Add<TDataSetProvider>("dspViatura");
  query.SetProvider(&provider);
  query.SetReadOnly(true);
  std::vector<data::TField*> fields;
  for (auto [name, column] : {std::pair{"xqryViaturaCDVIATURA", "CDVIATURA"},
                              std::pair{"xqryViaturaQTCAPACIVIAT", "QTCAPACIVIAT"},
                              std::pair{"xqryViaturaNRPLACA", "NRPLACA"}}) {
    // Both branches of the conditional need one common type, hence the cast of the float field to
    // the base pointer.
    data::TField* field = std::string(column) == "QTCAPACIVIAT"
                              ? static_cast<data::TField*>(&Add<TXFloatField>(name))
                              : &Add<TXStringField>(name);
    field->SetFieldName(column);
    // Hangs the field on the query, not on the driver dataset, so it can outlive the dataset that
    // the switch replaces.
    field->SetParentComponent(&query);
    fields.push_back(field);
  }
  query.ParamByName("P_CDVIATURA").SetAsString("0002");
  // Packing before the switch shows that the links and the parameter work on the first kind, so a
  // failure further down points to the rebuild. The three rows are the vehicles from 0002 upwards.
  ASSERT_EQ(PackedRows(provider), 3);
  const std::string sql = query.SQL().Text();

  const TXDBType before = query.ServerType();
  // Changes the kind and the database engine together. The query is not touched here: selecting
  // the server type on the connection is what makes it rebuild.
  Use(kMssqlOnPg);
  EXPECT_NE(query.ServerType(), before);
  EXPECT_EQ(query.ServerType(), connection_->ServerType());
  EXPECT_EQ(query.Query()->ClassName(),
            connection_->ServerType() == xdtCR_MSSQL ? "TXMSQuery" : "TXADOQuery");
  EXPECT_EQ(query.Query()->Name(), "Query");
  // The driver dataset is found under the query by the fixed name "Query", so the replacement has
  // to take over that name.
  EXPECT_EQ(module_->FindComponent("xqryViatura")->FindComponent("Query"), query.Query());

  EXPECT_EQ(provider.DataSet(), query.Query());
  EXPECT_EQ(query.Provider(), &provider);
  EXPECT_EQ(source.DataSet(), master.Query());
  EXPECT_EQ(query.MasterSource(), &source);
  ASSERT_EQ(query.Query()->FieldCount(), 3);
  // Compares addresses: the very same field objects must be attached again, in their old order,
  // because code elsewhere holds pointers to them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(&query.Query()->Fields()[i], fields[i]);
  EXPECT_EQ(query.SQL().Text(), sql);
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"P_CDVIATURA"}));
  EXPECT_EQ(query.ParamByName("P_CDVIATURA").AsString(), "0002");
  EXPECT_TRUE(query.ReadOnly());

  EXPECT_EQ(PackedRows(provider), 3);
  query.Open();
  EXPECT_EQ(fields[0]->AsString(), "0002");
  EXPECT_GT(fields[1]->AsFloat(), 0.0);
}

TEST_F(QueryTest, ReadOnlyAndUniDirectionalReachTheDriverOfEachKind) {
  TXQuery& query = AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL");
  for (bool read_only : {true, false}) {
    for (bool unidirectional : {true, false}) {
      SCOPED_TRACE(std::to_string(read_only) + std::to_string(unidirectional));
      query.SetReadOnly(read_only);
      query.SetUniDirectional(unidirectional);
      query.Open();
      if (auto* ado = dynamic_cast<drivers::TCustomADODataSet*>(query.Query())) {
        // ADO has no such flags of its own here. Read-only becomes the lock type and
        // unidirectional the cursor type, each independent of the other, which is why all four
        // combinations are run.
        EXPECT_EQ(ado->LockType(), read_only ? drivers::ltReadOnly : drivers::ltOptimistic);
        EXPECT_EQ(ado->CursorType(),
                  unidirectional ? drivers::ctOpenForwardOnly : drivers::ctKeyset);
      } else {
        // The reference form of the cast throws if the dataset belongs to neither family, so an
        // unexpected kind fails the test.
        auto& native = dynamic_cast<drivers::TCustomDADataSet&>(*query.Query());
        EXPECT_EQ(native.ReadOnly(), read_only);
        EXPECT_EQ(native.UniDirectional(), unidirectional);
      }
      EXPECT_EQ(query.ReadOnly(), read_only);
      EXPECT_EQ(query.UniDirectional(), unidirectional);
      query.Close();
    }
  }
  query.SetCursorLocation(drivers::clUseServer);
  // The query keeps the cursor location itself, so it reads back on every kind; the driver is
  // compared only where it is ADO.
  EXPECT_EQ(query.CursorLocation(), drivers::clUseServer);
  if (auto* ado = dynamic_cast<drivers::TCustomADODataSet*>(query.Query())) {
    EXPECT_EQ(ado->CursorLocation(), drivers::clUseServer);
  }
}

TEST_F(QueryTest, WithoutDriverDatasetFieldsAndCountAreNoneAndZero) {
  TXQuery& query = AddQuery("xqryTeste", "SELECT CDFILIAL FROM FILIAL");
  // Opened once first, so that a driver dataset with fields has existed before the connection is
  // taken away.
  query.Open();
  query.Close();
  query.SetConnection(nullptr);
  EXPECT_EQ(query.Query(), nullptr);
  // Without a driver dataset the lookup answers null instead of throwing, so callers have to check
  // the pointer.
  EXPECT_EQ(query.FieldByName("CDFILIAL"), nullptr);
  EXPECT_EQ(query.RecordCount(), 0);
  EXPECT_FALSE(query.Active());
  EXPECT_NO_THROW(query.TransferParams());
  // Attached again, it has a driver dataset of the connection's kind.
  query.SetConnection(connection_);
  ASSERT_NE(query.Query(), nullptr);
  query.Open();
  // The statement was set before the detachment and not again, so these two rows show that the
  // query kept its text meanwhile.
  EXPECT_EQ(query.RecordCount(), 2);
}

TEST_F(QueryTest, ALinkMovesBetweenQueriesAndARepointedOneIsForgotten) {
  TXQuery& first = AddQuery("xqryUm", "SELECT CDFILIAL FROM FILIAL");
  TXQuery& second = AddQuery("xqryDois", "SELECT CDVIATURA FROM VIATURA");
  auto& provider = Add<TDataSetProvider>("dspTeste");
  first.SetProvider(&provider);
  EXPECT_EQ(provider.DataSet(), first.Query());
  // A provider serves one query at a time: linking it to the second also clears the first one's
  // reference.
  second.SetProvider(&provider);
  EXPECT_EQ(first.Provider(), nullptr);
  EXPECT_EQ(second.Provider(), &provider);
  EXPECT_EQ(provider.DataSet(), second.Query());

  // Pointed elsewhere behind the query's back: the query lets go the next time its open
  // driver dataset is asked whether its cursor is open, and the provider keeps its new
  // dataset.
  second.Open();
  provider.SetDataSet(first.Query());
  // This question is what makes the query notice the change, so it has to come before the Provider
  // check below.
  EXPECT_TRUE(second.Active());
  EXPECT_EQ(second.Provider(), nullptr);
  EXPECT_EQ(provider.DataSet(), first.Query());
  // Two rows are the branches of the first query: letting go must not reset the dataset the
  // provider was given.
  EXPECT_EQ(PackedRows(provider), 2);
}

// What a driver raises reaches the caller as it was raised, on every kind.
TEST_F(QueryTest, DriverErrorsPropagateUnchanged) {
  const std::string sql = "SELECT CDFILIAL FROM TABELA_QUE_NAO_EXISTE";
  for (const char* id : {kOracleOnSqlite, kMssqlOnSqlite}) {
    Use(id);
    SCOPED_TRACE(id);
    // The same statement on a bare driver dataset of the kind, for comparison.
    std::unique_ptr<data::TDataSet> bare;
    // The class of the driver connection decides which bare dataset is built, so both runs go
    // through the same driver and session.
    component::TComponent* driver_connection = connection_->DriverConnection();
    if (auto* session = dynamic_cast<drivers::TOraSession*>(driver_connection)) {
      auto q = std::make_unique<drivers::TOraQuery>();
      q->SetSession(session);
      q->SQL().SetText(sql);
      bare = std::move(q);
    } else if (auto* ms = dynamic_cast<drivers::TMSConnection*>(driver_connection)) {
      auto q = std::make_unique<drivers::TMSQuery>();
      q->SetConnection(ms);
      q->SQL().SetText(sql);
      bare = std::move(q);
    } else {
      auto q = std::make_unique<drivers::TADOQuery>();
      q->SetConnection(dynamic_cast<drivers::TADOConnection*>(driver_connection));
      q->SQL().SetText(sql);
      bare = std::move(q);
    }
    // Held as strings outside the try block because the exception object is gone once its handler
    // ends.
    std::string expected_type;
    std::string expected_message;
    try {
      bare->Open();
      FAIL() << "the bare driver ran the statement";
    } catch (const platform::base::Exception& e) {
      // typeid on the caught reference gives the class actually thrown, so an error rewrapped in
      // another class is noticed even though both handlers catch the common base.
      expected_type = typeid(e).name();
      expected_message = e.Message();
    }
    bare.reset();

    TXQuery& query = AddQuery("xqryTeste", sql);
    try {
      query.Open();
      FAIL() << "the query ran the statement";
    } catch (const platform::base::Exception& e) {
      EXPECT_EQ(typeid(e).name(), expected_type);
      EXPECT_EQ(e.Message(), expected_message);
    }
    module_->DestroyComponent(query);
  }
}

}  // namespace
}  // namespace xdb::testing
