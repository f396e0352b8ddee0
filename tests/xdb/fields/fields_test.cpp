// The field proxies: their classes per column type, their parent component, and a data
// module description whose query declares persistent fields and is read by a provider,
// before and after a server type switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/broker/provider/dataset_provider.h"
#include "platform/component/class_builder.h"
#include "platform/component/data_module.h"
#include "platform/component/errors.h"
#include "platform/component/reader.h"
#include "platform/data/field_factory.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/support/xdb_test_settings.h"
#include "xdb/x_fields.h"
#include "xdb/x_query.h"

namespace xdb::testing {
namespace {

namespace component = platform::component;
namespace data = platform::data;

using platform::base::Variant;
using platform::broker::TDataSetProvider;

// A data module as the server's are: components published as fields, read from a
// description.
class TdtmTeste : public component::TDataModule {
 public:
  // Each Field() ties a published name to a pointer member, and the reader fills the member when
  // it creates the object of that name. The names must therefore match those in kDescription; the
  // test depends on these pointers being set after the read.
  static const component::TClassInfo& StaticClassInfo() {
    static const component::TClassInfo info = component::DefineClass<TdtmTeste, TDataModule>(
        "TdtmTeste", [](component::ClassBuilder<TdtmTeste>& c) {
          c.Field("adcTeste", &TdtmTeste::adcTeste);
          c.Field("xqryViatura", &TdtmTeste::xqryViatura);
          c.Field("xqryViaturaCDVIATURA", &TdtmTeste::xqryViaturaCDVIATURA);
          c.Field("xqryViaturaQTCAPACIVIAT", &TdtmTeste::xqryViaturaQTCAPACIVIAT);
          c.Field("xqryViaturaNRPLACA", &TdtmTeste::xqryViaturaNRPLACA);
          c.Field("dspViatura", &TdtmTeste::dspViatura);
        });
    return info;
  }
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Null until the description is read. The components belong to the module as their owner, so
  // these pointers only refer to them and are not deleted here.
  TXConnection* adcTeste = nullptr;
  TXQuery* xqryViatura = nullptr;
  TXStringField* xqryViaturaCDVIATURA = nullptr;
  TXFloatField* xqryViaturaQTCAPACIVIAT = nullptr;
  TXStringField* xqryViaturaNRPLACA = nullptr;
  TDataSetProvider* dspViatura = nullptr;
};

// The stored server type is the other product's: the settings decide all the same.
constexpr char kDescription[] = R"(object dtmTeste: TdtmTeste
  object adcTeste: TXConnection
    ServerType = xdtCR_MSSQL
  end
  object xqryViatura: TXQuery
    Connection = adcTeste
    Active = False
    ParamCheck = True
    SQL.Strings = (
      'SELECT CDVIATURA, QTCAPACIVIAT, NRPLACA'
      'FROM VIATURA'
      'WHERE CDVIATURA >= :P_CDVIATURA'
      'ORDER BY CDVIATURA')
    Params = <
      item
        DataType = ftString
        Name = 'P_CDVIATURA'
        ParamType = ptInput
      end>
    object xqryViaturaCDVIATURA: TXStringField
      FieldName = 'CDVIATURA'
      Size = 4
    end
    object xqryViaturaQTCAPACIVIAT: TXFloatField
      FieldName = 'QTCAPACIVIAT'
    end
    object xqryViaturaNRPLACA: TXStringField
      FieldName = 'NRPLACA'
      Size = 8
    end
  end
  object dspViatura: TDataSetProvider
    DataSet = xqryViatura.Query
  end
end
)";

class FieldsTest : public ::testing::Test {
 protected:
  // The classes have to be registered before a description is read, since the reader finds them by
  // the names in the text. RegisterFieldProxies() covers the TX field classes and
  // RegisterBrokerClasses() the provider.
  static void SetUpTestSuite() {
    LoadXDbTestSettings(TestConnType());
    component::RegisterClass<TXConnection>();
    component::RegisterClass<TXQuery>();
    RegisterFieldProxies();
    platform::broker::RegisterBrokerClasses();
  }
};

// Every column type with a framework field class gets the proxy of that class, and the
// proxy takes columns of that type.
TEST_F(FieldsTest, EveryColumnTypeGetsTheProxyOfItsFrameworkClass) {
  // Walks the type values from 0 up to the count, so a type added to the enumeration is checked
  // without a change here.
  for (int t = 0; t < data::kFieldTypeCount; ++t) {
    const auto type = static_cast<data::TFieldType>(t);
    SCOPED_TRACE(data::FieldTypeName(type));
    const component::TClassInfo* framework = data::DefaultFieldClass(type);
    const component::TClassInfo* proxy = XFieldClass(type);
    // A type without a framework field class must have no proxy either; there is nothing more to
    // check for it.
    if (framework == nullptr) {
      EXPECT_EQ(proxy, nullptr);
      continue;
    }
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Parent(), framework);
    // The expected name drops the leading T and puts TX in its place: TStringField gives
    // TXStringField. SameText ignores case, so only the letters have to agree.
    EXPECT_TRUE(platform::base::SameText(proxy->Name(), "TX" + framework->Name().substr(1)))
        << proxy->Name();
    std::unique_ptr<data::TField> field;
    ASSERT_NO_THROW(field = data::CreateField(*proxy, type));
    EXPECT_EQ(&field->ClassInfo(), proxy);
  }
  // Several column types can share one proxy: fixed characters use the string field, and the Ora
  // types the ordinary memo and blob fields.
  EXPECT_EQ(XFieldClass(data::ftFixedChar), &TXStringField::StaticClassInfo());
  EXPECT_EQ(XFieldClass(data::ftOraClob), &TXMemoField::StaticClassInfo());
  EXPECT_EQ(XFieldClass(data::ftOraBlob), &TXBlobField::StaticClassInfo());
  EXPECT_EQ(XFieldClass(data::ftUnknown), nullptr);
  EXPECT_EQ(XFieldClass(data::ftCursor), nullptr);
}

TEST_F(FieldsTest, ParentIsTheQueryOrTheObjectField) {
  component::TDataModule module;
  auto& query = module.InsertComponent(std::make_unique<TXQuery>());
  query.SetName("xqryTeste");
  // The module owns the field, while SetParentComponent() decides where it belongs. Owner and
  // parent are separate, so each field is inserted into the module first and placed afterwards.
  auto& address = module.InsertComponent(std::make_unique<TXADTField>());
  address.SetFieldName("ENDERECO");
  address.SetParentComponent(&query);
  auto& city = module.InsertComponent(std::make_unique<TXStringField>());
  city.SetFieldName("CIDADE");
  city.SetParentComponent(&address);

  EXPECT_EQ(address.DataSet(), query.Query());
  EXPECT_EQ(address.GetParentComponent(), &query);
  EXPECT_EQ(city.ParentField(), &address);
  EXPECT_EQ(city.GetParentComponent(), &address);
  // A nested field is found by the path of its parents, so CIDADE inside ENDERECO is looked up as
  // ENDERECO.CIDADE.
  EXPECT_EQ(query.Query()->FindField("ENDERECO.CIDADE"), &city);
  std::vector<component::TComponent*> children;
  query.GetChildren([&](component::TComponent& c) { children.push_back(&c); }, module);
  // The query reports only its direct children. The city field belongs to the address field and
  // must not appear a second time here.
  EXPECT_EQ(children, (std::vector<component::TComponent*>{&address}));

  // A data module is neither a query nor an object field, so it is refused as parent. Null is
  // accepted and detaches the field.
  EXPECT_THROW(city.SetParentComponent(&module), component::EComponentError);
  city.SetParentComponent(nullptr);
  EXPECT_EQ(city.GetParentComponent(), nullptr);
}

TEST_F(FieldsTest, DriverDatasetsCreateProxiesForTheirColumns) {
  component::TDataModule module;
  auto& connection = module.InsertComponent(std::make_unique<TXConnection>());
  connection.SetBeforeConnect(component::TNotifyEvent([&](component::TObject*) {
    connection.SetConnectString(settings::GetConnectString(kOracleOnSqlite));
  }));
  connection.SetConnected(true);
  auto& query = module.InsertComponent(std::make_unique<TXQuery>());
  query.SetConnection(&connection);
  query.SQL().SetText("SELECT CDVIATURA, QTCAPACIVIAT FROM VIATURA");
  query.Open();
  EXPECT_EQ(query.FieldByName("CDVIATURA")->ClassName(), "TXStringField");
  EXPECT_EQ(query.FieldByName("QTCAPACIVIAT")->ClassName(), "TXFloatField");
}

TEST_F(FieldsTest, DescribedQueryKeepsItsFieldsAndProviderAcrossASwitch) {
  TdtmTeste module;
  component::ReadComponent(module, kDescription, "dtmTeste");
  ASSERT_NE(module.xqryViatura, nullptr);
  TXQuery& query = *module.xqryViatura;
  // The addresses are kept from before the switch, so the later check proves that the same field
  // objects moved to the rebuilt query, not that equal ones were created.
  const std::vector<data::TField*> fields = {
      module.xqryViaturaCDVIATURA, module.xqryViaturaQTCAPACIVIAT, module.xqryViaturaNRPLACA};
  std::string id = kOracleOnSqlite;
  // id is captured by reference, so assigning it later changes which connect string the next
  // connect uses without installing another handler.
  module.adcTeste->SetBeforeConnect(component::TNotifyEvent([&](component::TObject*) {
    module.adcTeste->SetConnectString(settings::GetConnectString(id));
  }));

  // Run both before and after the switch, so it must leave the query as it found it: open. An
  // ASSERT in the lambda returns from the lambda only, and the test goes on.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(query.Query(), nullptr);
    EXPECT_EQ(query.ServerType(), module.adcTeste->ServerType());
    EXPECT_EQ(module.dspViatura->DataSet(), query.Query());
    ASSERT_EQ(query.Query()->FieldCount(), 3);
    std::vector<component::TComponent*> children;
    query.GetChildren([&](component::TComponent& c) { children.push_back(&c); }, module);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(&query.Query()->Fields()[i], fields[i]);
      EXPECT_EQ(fields[i]->Owner(), &module);
      EXPECT_EQ(fields[i]->GetParentComponent(), &query);
      EXPECT_EQ(children.at(static_cast<std::size_t>(i)), fields[i]);
    }
    // Closed first so that the new parameter value takes effect on the next read, the provider's
    // or the Open() below.
    query.Close();
    query.ParamByName("P_CDVIATURA").SetAsString("0003");
    // Starts at -1, so the expected 2 can come only from GetRecords(): the test table has two rows
    // from 0003 upwards.
    int rows = -1;
    Variant params;
    Variant owner_data;
    module.dspViatura->GetRecords(-1, rows, 0, "", params, owner_data);
    EXPECT_EQ(rows, 2);
    // Opened again for the field checks, and left open because the switch after the first check
    // has to happen on an active query. ORDER BY puts 0003 on the first row.
    query.Open();
    EXPECT_EQ(module.xqryViaturaCDVIATURA->AsString(), "0003");
    EXPECT_EQ(module.xqryViaturaCDVIATURA->Size(), 4);
  };

  EXPECT_EQ(module.adcTeste->ServerType(), ServerTypeFromSettings(kOracleOnSqlite));
  module.adcTeste->SetConnected(true);
  check("as read");

  // Switched while the query is open on its persistent fields (and read so: the rebuilt
  // query opens again where the new connection lets it, once its statement, parameters and
  // hooks are in place).
  ASSERT_TRUE(query.Active());
  // Changed before SelectServerType(), because the rebuilt query may open again during the switch
  // and so connect through the handler, which must then already give the new id's connect string.
  id = kMssqlOnSqlite;
  module.adcTeste->SelectServerType(id);
  EXPECT_EQ(module.adcTeste->ServerType(), ServerTypeFromSettings(kMssqlOnSqlite));
  module.adcTeste->SetConnected(true);
  check("after the switch");
}

}  // namespace
}  // namespace xdb::testing
