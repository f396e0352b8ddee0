// The vehicle list end to end through the data-access layer: a data module read from its
// description, its query switched between the Oracle and the SQL Server kind by the
// connection id of the call, on SQLite and on PostgreSQL, for the driver family of this
// binary (native or ADO). The rows are checked against the demo data read straight from
// the engine, not against the statement under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/dbserver/vehicle_list_case.h"
#include "platform/broker/packet/data_packet.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/common/da_dataset.h"
#include "settings/Srv_Registro.h"
#include "tests/xdb/module/dtm_veiculo_teste.h"
#include "tests/xdb/support/xdb_test_settings.h"

namespace xdb::testing {
namespace {

using platform::base::Variant;
using platform::broker::DataPacket;
using platform::broker::PacketFieldType;
using platform::broker::PacketFromVariant;
using platform::component::TStrings;
using platform::data::TField;
using platform::dbserver::bridge::Dialect;

// The result row of the vehicle list: name, field class, packet type and width.
struct VeiculoField {
  // Doubles as the component suffix: the field named CDVIATURA is the module's component
  // xqryVeiculoCDVIATURA, which ReadFromTheDescription checks.
  const char* name;
  const char* field_class;
  PacketFieldType type;
  // Packet width, 0 for the number and date columns. ReadFromTheDescription compares it with the
  // field component's Size() for string fields alone, while ExpectFieldDefinitions compares it for
  // the whole row.
  int size;
};

// These must stay constant expressions, because ExpectRows uses kNum and kDate as case labels.
constexpr PacketFieldType kStr = PacketFieldType::kString;
constexpr PacketFieldType kNum = PacketFieldType::kFloat;
constexpr PacketFieldType kDate = PacketFieldType::kDateTime;

// The order here is a contract: entry i describes ModuleFields()[i], column i of the packet and
// element i of an ExpectedRow. A column inserted here must be inserted at the same place in those,
// and the position constants below must move with it.
const VeiculoField kVeiculoFields[] = {
    {"CDVIATURA", "TXStringField", kStr, 4},       {"QTCAPACIVIAT", "TXFloatField", kNum, 0},
    {"VRVOLUMEVIAT", "TXFloatField", kNum, 0},     {"IDTPIJURTRAN", "TXStringField", kStr, 1},
    {"NRINSJURTRAN", "TXStringField", kStr, 20},   {"DSTIPOVEIC", "TXStringField", kStr, 50},
    {"IDRETGRADEDISTR", "TXStringField", kStr, 1}, {"VRPESOUTIL", "TXFloatField", kNum, 0},
    {"VRVOLUMEUTIL", "TXFloatField", kNum, 0},     {"QTTRANSPITGR", "TXFloatField", kNum, 0},
    {"CDOPERLANCGRAD", "TXStringField", kStr, 12}, {"NRGRADEDISTR", "TXStringField", kStr, 10},
    {"CDFILIAL", "TXStringField", kStr, 4},        {"NRPEDIDO", "TXStringField", kStr, 10},
    {"NRITEMPED", "TXStringField", kStr, 10},      {"DTHRENTGRADE", "TXDateTimeField", kDate, 0},
    {"CDROTATRANS", "TXStringField", kStr, 6},     {"CDPRODUTO", "TXStringField", kStr, 10},
    {"VRPESTRANSPITGR", "TXFloatField", kNum, 0},  {"VRVOLTRANSPITGR", "TXFloatField", kNum, 0},
};
// An int, since the field counts of the datasets are compared as int; the sizes of vectors are
// cast to match.
constexpr int kFieldCount = static_cast<int>(std::size(kVeiculoFields));
// Positions in the row.
constexpr int kQtCapaciViat = 1;
// Counted from 0 in kVeiculoFields: CDVIATURA is 0, QTCAPACIVIAT 1, VRPESOUTIL 7 and NRGRADEDISTR
// 11.
constexpr int kVrPesoUtil = 7;
constexpr int kNrGradeDistr = 11;

// A parameter that the description must declare, looked up by name, so the order of the table
// below does not matter.
struct ParamDecl {
  const char* name;
  platform::data::TFieldType type;
};
const ParamDecl kVeiculoParams[] = {
    {"P_DTHRENTGRADE", platform::data::ftDateTime}, {"P_NRINSJURTRAN", platform::data::ftString},
    {"P_CDFILIAL", platform::data::ftString},       {"P_NRPEDIDO", platform::data::ftString},
    {"P_NRITEMPED", platform::data::ftString},      {"P_NRGRADEDISTR", platform::data::ftString},
};

// Splits at each line feed and drops one carriage return before it, so texts that differ in their
// line break style compare equal. A final line break yields a last empty line: "a\r\nb\r\n"
// becomes "a", "b", "". An empty text yields one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound is inclusive: after a final line feed start equals text.size(), where substr is
  // still valid and gives the empty last line.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // The last piece has no line feed after it. Leaving here also keeps end + 1 from being
    // computed from npos.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Brings a string list to the same form as a split text, so that either can be compared with
// StatementLines.
std::vector<std::string> Lines(const TStrings& strings) {
  std::vector<std::string> lines;
  for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings[i]);
  return lines;
}

// The reference text of the dialect, against which the storage, the query and the driver dataset
// are compared line by line.
std::vector<std::string> StatementLines(Dialect dialect) {
  return Lines(bench::VehicleListText(dialect));
}

// The statement text the driver dataset of the query holds.
std::vector<std::string> DriverLines(const TXQuery& query) {
  // The SQL list is reached through the driver's own class, so the dataset is tried as the native
  // family first and as ADO next; this lets the same tests run in both binaries.
  if (auto* native = dynamic_cast<platform::drivers::TCustomDADataSet*>(query.Query())) {
    return Lines(native->SQL());
  }
  if (auto* ado = dynamic_cast<platform::drivers::TADOQuery*>(query.Query())) {
    return Lines(ado->SQL());
  }
  // ADD_FAILURE rather than FAIL, because a fatal assertion cannot be used in a function that
  // returns a value. The empty result then fails the caller's comparison too.
  ADD_FAILURE() << "the driver dataset is of no known family";
  return {};
}

// Must list the fields in the order of kVeiculoFields, as the callers pair the two by index. The
// pointers stay owned by the module.
std::vector<TField*> ModuleFields(const TdtmVeiculoTeste& m) {
  return {m.xqryVeiculoCDVIATURA,       m.xqryVeiculoQTCAPACIVIAT,   m.xqryVeiculoVRVOLUMEVIAT,
          m.xqryVeiculoIDTPIJURTRAN,    m.xqryVeiculoNRINSJURTRAN,   m.xqryVeiculoDSTIPOVEIC,
          m.xqryVeiculoIDRETGRADEDISTR, m.xqryVeiculoVRPESOUTIL,     m.xqryVeiculoVRVOLUMEUTIL,
          m.xqryVeiculoQTTRANSPITGR,    m.xqryVeiculoCDOPERLANCGRAD, m.xqryVeiculoNRGRADEDISTR,
          m.xqryVeiculoCDFILIAL,        m.xqryVeiculoNRPEDIDO,       m.xqryVeiculoNRITEMPED,
          m.xqryVeiculoDTHRENTGRADE,    m.xqryVeiculoCDROTATRANS,    m.xqryVeiculoCDPRODUTO,
          m.xqryVeiculoVRPESTRANSPITGR, m.xqryVeiculoVRVOLTRANSPITGR};
}

// The persistent fields are the driver dataset's fields, the same objects in the same order,
// and the provider is linked to that driver dataset.
void ExpectLinkedToDriverDataSet(const TdtmVeiculoTeste& m, const std::vector<TField*>& fields) {
  // Asked for anew on each call, since a switch of the server type may put another driver dataset
  // behind the query.
  platform::data::TDataSet* query = m.xqryVeiculo->Query();
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Name(), "Query");
  EXPECT_EQ(m.dspVeiculo->DataSet(), query);
  // Fatal, so that the loop below does not index past the fields of a shorter dataset. It leaves
  // this helper alone; the calling test goes on.
  ASSERT_EQ(query->FieldCount(), kFieldCount);
  for (int i = 0; i < kFieldCount; ++i) {
    // Compares addresses, not names: a switch that recreated equal fields would pass a comparison
    // by name, yet leave the module's members pointing at the old objects.
    EXPECT_EQ(&query->Fields()[i], fields[i]) << kVeiculoFields[i].name;
    EXPECT_EQ(fields[i]->DataSet(), query) << kVeiculoFields[i].name;
  }
}

void ExpectParamsDeclared(const TXQuery& query) {
  // The equal count together with a successful lookup of each distinct name rules out surplus
  // parameters as well as lacking ones.
  ASSERT_EQ(query.Params().Count(), static_cast<int>(std::size(kVeiculoParams)));
  for (const ParamDecl& decl : kVeiculoParams) {
    const platform::data::TParam* p = query.Params().FindParam(decl.name);
    ASSERT_NE(p, nullptr) << decl.name;
    EXPECT_EQ(p->DataType(), decl.type) << decl.name;
  }
}

VeiculoCall CallOf(const bench::NamedValues& values) {
  // Filled by position in the order of VeiculoCall, where the carriers come first and the date
  // second, unlike kVeiculoParams, which starts with the date. A name that the values lack makes
  // at() throw instead of binding a default.
  return VeiculoCall{
      values.at("P_NRINSJURTRAN").AsString(), values.at("P_DTHRENTGRADE").AsDateTime(),
      values.at("P_CDFILIAL").AsString(),     values.at("P_NRPEDIDO").AsString(),
      values.at("P_NRITEMPED").AsString(),    values.at("P_NRGRADEDISTR").AsString()};
}

// --- The vehicle list worked out from the demo data, with plain statements of the engine.

using ExpectedRow = std::vector<Variant>;  // one value per field of kVeiculoFields

bool Contains(const std::string& text, const std::string& key) {
  // The test for an empty key is needed because find("") succeeds at position 0 of any text; a
  // vehicle without a carrier key would otherwise match every call.
  return !key.empty() && text.find(key) != std::string::npos;
}

// Rebuilds the list from three simple reads joined here in C++: the load per vehicle on the date,
// the called item's row per vehicle, and the vehicles themselves. Vehicles are filtered by carrier
// key, then completed from the two maps, and the result is sorted as the packet is expected to be.
std::vector<ExpectedRow> ExpectedVeiculos(platform::dbserver::Session& session,
                                          const VeiculoCall& call, Dialect dialect) {
  const Variant date = Variant::FromDateTime(call.date);
  // Vehicle code to summed weight and volume. Grids and items both need status 'A' to count, and a
  // vehicle with no such item on the date has no entry at all.
  std::map<std::string, std::pair<double, double>> loads;
  for (const auto& r :
       session
           .Execute("SELECT I.CDVIATURA, SUM(COALESCE(I.VRPESTRANSPITGR, 0)), "
                    "SUM(COALESCE(I.VRVOLTRANSPITGR, 0)) "
                    "FROM GRADEDISTR G JOIN ITGRADEDISTR I ON G.NRGRADEDISTR = I.NRGRADEDISTR "
                    "AND G.CDFILIAL = I.CDFILIAL WHERE G.IDSTATUSGRADE = 'A' "
                    "AND I.IDSTATUSITGR = 'A' AND G.CDFILIAL = $1 AND I.DTHRENTGRADE = $2 "
                    "GROUP BY I.CDVIATURA",
                    {Variant(call.filial), date})
           .rows) {
    loads[r[0].AsString()] = {r[1].AsFloat(), r[2].AsFloat()};
  }
  // Unlike the loads, this read filters on neither status nor date, just on branch, order, item
  // and grid. Should a vehicle come up twice, the later row replaces the earlier one.
  std::map<std::string, std::vector<Variant>> items;  // the item's row, by vehicle
  for (auto& r :
       session
           .Execute("SELECT I.CDVIATURA, I.IDRETGRADEDISTR, I.QTTRANSPITGR, G.CDOPERLANCGRAD, "
                    "I.NRGRADEDISTR, G.CDFILIAL, I.NRPEDIDO, I.NRITEMPED, I.DTHRENTGRADE, "
                    "I.CDROTATRANS, I.CDPRODUTO, I.VRPESTRANSPITGR, I.VRVOLTRANSPITGR "
                    "FROM GRADEDISTR G JOIN ITGRADEDISTR I ON G.NRGRADEDISTR = I.NRGRADEDISTR "
                    "AND G.CDFILIAL = I.CDFILIAL WHERE G.CDFILIAL = $1 AND I.NRPEDIDO = $2 "
                    "AND I.NRITEMPED = $3 AND I.NRGRADEDISTR = $4",
                    {Variant(call.filial), Variant(call.pedido), Variant(call.item),
                     Variant(call.grade)})
           .rows) {
    // Drops the vehicle code in column 0, so index 0 is IDRETGRADEDISTR, 1 is QTTRANSPITGR and 11
    // is VRVOLTRANSPITGR.
    items[r[0].AsString()] = std::vector<Variant>(r.begin() + 1, r.end());
  }
  std::vector<ExpectedRow> rows;
  for (const auto& v :
       session
           .Execute("SELECT CDVIATURA, QTCAPACIVIAT, VRVOLUMEVIAT, IDTPIJURTRAN, NRINSJURTRAN, "
                    "DSTIPOVEIC FROM VIATURA")
           .rows) {
    // Oracle reads a null part of the carrier key as empty text; in SQL Server the whole
    // key is null then and selects nothing.
    if (dialect == Dialect::kMsSql && (v[3].IsClear() || v[4].IsClear())) continue;
    // Type and number are joined without a separator: "J" and "123" give "J123", and the vehicle
    // is listed when the carriers text contains that string. With one part null under Oracle the
    // other part alone is the key; with both null the key is empty and Contains refuses it.
    const std::string key =
        (v[3].IsClear() ? "" : v[3].AsString()) + (v[4].IsClear() ? "" : v[4].AsString());
    if (!Contains(call.carriers, key)) continue;
    const std::string code = v[0].AsString();
    const auto load = loads.find(code);
    // Takes the six columns read from VIATURA as positions 0 to 5; the pushes below must follow
    // the order of kVeiculoFields from position 6 on.
    ExpectedRow row(v.begin(), v.end());  // CDVIATURA .. DSTIPOVEIC
    const auto item = items.find(code);
    row.push_back(item == items.end() ? Variant::Null() : item->second[0]);  // IDRETGRADEDISTR
    // Free weight at position 7: a capacity of 1000 with a load of 300 gives 700. Without a load
    // the capacity is passed on as read, which keeps a null capacity null.
    row.push_back(load == loads.end() ? v[1] : Variant(v[1].AsFloat() - load->second.first));
    row.push_back(load == loads.end() ? v[2] : Variant(v[2].AsFloat() - load->second.second));
    // Eleven values, indexes 1 to 11, go to positions 9 to 19. With the six vehicle columns,
    // IDRETGRADEDISTR and the two free capacities that makes the twenty of a row.
    for (std::size_t k = 1; k < 12; ++k) {  // QTTRANSPITGR .. VRVOLTRANSPITGR
      row.push_back(item == items.end() ? Variant::Null() : item->second[k]);
    }
    rows.push_back(std::move(row));
  }
  // Largest capacity first, and among equal capacities the lower vehicle code first. The tie-break
  // makes the order definite, which matters because ExpectRows pairs rows by position.
  std::sort(rows.begin(), rows.end(), [](const ExpectedRow& a, const ExpectedRow& b) {
    const double ca = a[kQtCapaciViat].AsFloat(), cb = b[kQtCapaciViat].AsFloat();
    if (ca != cb) return ca > cb;
    return a[0].AsString() < b[0].AsString();
  });
  return rows;
}

// Needs no rows, so it also checks the layout of an empty packet.
void ExpectFieldDefinitions(const DataPacket& packet) {
  ASSERT_EQ(static_cast<int>(packet.Fields().size()), kFieldCount);
  for (int i = 0; i < kFieldCount; ++i) {
    const auto& f = packet.Fields()[i];
    EXPECT_EQ(f.name, kVeiculoFields[i].name);
    EXPECT_EQ(f.type, kVeiculoFields[i].type) << f.name;
    EXPECT_EQ(f.size, kVeiculoFields[i].size) << f.name;
  }
}

void ExpectRows(const DataPacket& packet, const std::vector<ExpectedRow>& expected) {
  // Stops the helper when the numbers of rows differ, because the loop indexes the packet with the
  // expected count.
  ASSERT_EQ(packet.Rows().size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const auto& got = packet.Rows()[r].values;
    ASSERT_EQ(static_cast<int>(got.size()), kFieldCount);
    for (int i = 0; i < kFieldCount; ++i) {
      const Variant& want = expected[r][i];
      // Names row, vehicle and column in the failure message, as in "row 0 (0001), VRPESOUTIL".
      const std::string where = "row " + std::to_string(r) + " (" + expected[r][0].AsString() +
                                "), " + kVeiculoFields[i].name;
      // Null is checked before any conversion, so that a null is not mistaken for 0 or an empty
      // text. The got value is printed as text if it turns out not to be null.
      if (want.IsClear()) {
        EXPECT_TRUE(got[i].IsClear()) << where << ": " << got[i].AsString();
        continue;
      }
      // Fatal, as a null has no value worth comparing below.
      ASSERT_FALSE(got[i].IsClear()) << where;
      switch (kVeiculoFields[i].type) {
        case kNum:
          // Allows for a few units in the last place, since the free capacity is subtracted by the
          // database in one case and in C++ in the other.
          EXPECT_DOUBLE_EQ(got[i].AsFloat(), want.AsFloat()) << where;
          break;
        case kDate:
          // An absolute tolerance, because a date may come back through the statement with a
          // slightly different rounding of its floating-point value.
          EXPECT_NEAR(got[i].AsDateTime(), want.AsDateTime(), 1e-8) << where;
          break;
        default:
          EXPECT_EQ(got[i].AsString(), want.AsString()) << where;
      }
    }
  }
}

// --- The module as it is read

class VeiculoModuleTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; Create() requires the settings to be loaded.
  static void SetUpTestSuite() { LoadXDbTestSettings(TestConnType()); }
};

// Looks at the module straight after Create(), before a connection is selected. The module's
// links, field objects and installed statement must then already be in place for the Oracle kind
// of this binary's driver family.
TEST_F(VeiculoModuleTest, ReadFromTheDescription) {
  auto m = TdtmVeiculoTeste::Create();
  ASSERT_NE(m->adcVeiculoTeste, nullptr);
  ASSERT_NE(m->xqryVeiculo, nullptr);
  ASSERT_NE(m->xssVeiculo, nullptr);
  ASSERT_NE(m->dspVeiculo, nullptr);
  EXPECT_EQ(m->adcVeiculoTeste->ServerType(), NativeKinds() ? xdtCR_Oracle : xdtADO_Oracle);
  EXPECT_EQ(m->xqryVeiculo->Connection(), m->adcVeiculoTeste);
  EXPECT_EQ(m->xssVeiculo->XQuery(), m->xqryVeiculo);
  EXPECT_TRUE(m->dspVeiculo->Constraints());

  const std::vector<TField*> fields = ModuleFields(*m);
  for (int i = 0; i < kFieldCount; ++i) {
    ASSERT_NE(fields[i], nullptr) << kVeiculoFields[i].name;
    EXPECT_EQ(fields[i]->ClassName(), kVeiculoFields[i].field_class);
    EXPECT_EQ(fields[i]->FieldName(), kVeiculoFields[i].name);
    EXPECT_EQ(fields[i]->Name(), std::string("xqryVeiculo") + kVeiculoFields[i].name);
    // Owner and parent differ: the module owns the field and destroys it, while the query is the
    // parent it belongs to in the description.
    EXPECT_EQ(fields[i]->Owner(), m.get());
    EXPECT_EQ(fields[i]->GetParentComponent(), m->xqryVeiculo);
    if (kVeiculoFields[i].type == kStr) {
      EXPECT_EQ(fields[i]->Size(), kVeiculoFields[i].size);
    }
  }
  ExpectLinkedToDriverDataSet(*m, fields);
  ExpectParamsDeclared(*m->xqryVeiculo);

  // The storage holds both texts as written, and its Oracle text replaced the query's own.
  EXPECT_EQ(Lines(m->xssVeiculo->Statement(1)), StatementLines(Dialect::kOracle));
  // Slot 5 holds the SQL Server text and slot 1 the Oracle text, in the native binary and in the
  // ADO binary alike.
  EXPECT_EQ(Lines(m->xssVeiculo->Statement(5)), StatementLines(Dialect::kMsSql));
  EXPECT_EQ(Lines(m->xqryVeiculo->SQL()), StatementLines(Dialect::kOracle));
  // Checked apart from the query's own SQL: the text has to arrive in the driver dataset too,
  // which is the one that runs it.
  EXPECT_EQ(DriverLines(*m->xqryVeiculo), StatementLines(Dialect::kOracle));
}

// --- The calls, on each engine

struct EngineCase {
  // Both ids lead to the same engine and differ in dialect, so a test can switch dialect while the
  // demo data stays the same. The name also becomes part of the test name, which limits it to
  // letters, digits and underscores.
  const char* name;
  const char* oracle_id;
  const char* mssql_id;
  bool postgres;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EngineCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const EngineCase& engine, std::ostream* out) { *out << engine.name; }

const EngineCase kEngines[] = {
    {"SQLite", kOracleOnSqlite, kMssqlOnSqlite, false},
    {"PostgreSQL", kOracleOnPg, kMssqlOnPg, true},
};

class VeiculoCallTest : public ::testing::TestWithParam<EngineCase> {
 protected:
  static void SetUpTestSuite() { LoadXDbTestSettings(TestConnType()); }

  void SetUp() override {
    // Called again here for its result, the locators of the test databases.
    const TestDatabases& dbs = LoadXDbTestSettings(TestConnType());
    locator_ = GetParam().postgres ? dbs.postgres : dbs.sqlite;
    ASSERT_FALSE(locator_.empty());
    // A session of the test's own, apart from the module's connection: the expected rows are read
    // without passing through XDb.
    session_ = platform::dbserver::OpenSession(locator_, platform::dbserver::Login{kUser, ""});
    // The call is picked from the data of the engine under test, so its values belong to rows that
    // this database holds.
    call_ = CallOf(bench::PickVehicleListCall(*session_));
    module_ = TdtmVeiculoTeste::Create();
  }

  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when the module may not exist yet. The
    // release has to happen on the thread that made the binding.
    if (module_) module_->ReleaseConnection();
  }

  // Maps the dialect to the server type of this binary's family: native gives xdtCR_Oracle or
  // xdtCR_MSSQL, ADO gives xdtADO_Oracle or xdtADO_MSSQL.
  TXDBType Kind(bool oracle) const {
    if (NativeKinds()) return oracle ? xdtCR_Oracle : xdtCR_MSSQL;
    return oracle ? xdtADO_Oracle : xdtADO_MSSQL;
  }

  // Prepares the module for a call on the id and checks the packet of the vehicle list
  // against the demo data.
  void ExpectVehicleList(const char* id, Dialect dialect) {
    SCOPED_TRACE(id);
    module_->SelectConnection(id);
    EXPECT_EQ(module_->adcVeiculoTeste->ServerType(), Kind(dialect == Dialect::kOracle));
    EXPECT_EQ(module_->xqryVeiculo->ServerType(), Kind(dialect == Dialect::kOracle));
    // Checked before the call: SelectConnection alone must have installed the dialect's text,
    // without help from GetVeiculo.
    EXPECT_EQ(Lines(module_->xqryVeiculo->SQL()), StatementLines(dialect));
    // Held in a named local so that it outlives the packet reference taken from it below.
    const Variant value = module_->GetVeiculo(call_);
    EXPECT_EQ(DriverLines(*module_->xqryVeiculo), StatementLines(dialect));
    EXPECT_EQ(module_->adcVeiculoTeste->ConnectString(), settings::GetConnectString(id));
    const DataPacket& packet = PacketFromVariant(value);
    ExpectFieldDefinitions(packet);
    // The expected rows depend on the dialect, because a partly null carrier key selects
    // differently in the two.
    ExpectRows(packet, ExpectedVeiculos(*session_, call_, dialect));
  }

  // The parameters hold the values of the last call, whatever the switches did.
  void ExpectCallValues() const {
    const TXQuery& q = *module_->xqryVeiculo;
    EXPECT_EQ(q.ParamByName("P_NRINSJURTRAN").AsString(), call_.carriers);
    EXPECT_DOUBLE_EQ(q.ParamByName("P_DTHRENTGRADE").AsDateTime(), call_.date);
    EXPECT_EQ(q.ParamByName("P_CDFILIAL").AsString(), call_.filial);
    EXPECT_EQ(q.ParamByName("P_NRPEDIDO").AsString(), call_.pedido);
    EXPECT_EQ(q.ParamByName("P_NRITEMPED").AsString(), call_.item);
    EXPECT_EQ(q.ParamByName("P_NRGRADEDISTR").AsString(), call_.grade);
  }

  std::string locator_;
  std::unique_ptr<platform::dbserver::Session> session_;
  VeiculoCall call_;
  // Declared after session_, so it is destroyed before it.
  std::unique_ptr<TdtmVeiculoTeste> module_;
};

TEST_P(VeiculoCallTest, SwitchesBetweenDialectsKeepingItsComponents) {
  // The call covers the cases the comparison must see: a vehicle that carries the item,
  // one with load on the date, one without.
  const auto expected = ExpectedVeiculos(*session_, call_, Dialect::kOracle);
  // Fatal, since a list of fewer rows could not show the different cases, nor the sort order.
  ASSERT_GE(expected.size(), 2u);
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [](const ExpectedRow& r) { return !r[kNrGradeDistr].IsClear(); }));
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const ExpectedRow& r) {
    // A free weight below the capacity can come just from the branch that subtracts a load;
    // equality, checked next, covers a vehicle whose capacity is untouched.
    return r[kVrPesoUtil].AsFloat() < r[kQtCapaciViat].AsFloat();
  }));
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const ExpectedRow& r) {
    return r[kVrPesoUtil].AsFloat() == r[kQtCapaciViat].AsFloat();
  }));

  // Taken before the first switch, so the later checks compare with the objects the module was
  // read with.
  const std::vector<TField*> fields = ModuleFields(*module_);
  ExpectVehicleList(GetParam().oracle_id, Dialect::kOracle);
  // Limited to the native kinds, which have a query class per server; this shows that the driver
  // dataset itself was exchanged and not merely given another text.
  if (NativeKinds()) {
    EXPECT_NE(dynamic_cast<TXOraQuery*>(module_->xqryVeiculo->Query()), nullptr);
  }

  ExpectVehicleList(GetParam().mssql_id, Dialect::kMsSql);
  if (NativeKinds()) {
    EXPECT_NE(dynamic_cast<TXMSQuery*>(module_->xqryVeiculo->Query()), nullptr);
  }
  // After the exchange the same field objects must hang on the new dataset, the provider must
  // follow it, and the parameters must keep declaration and value.
  ExpectLinkedToDriverDataSet(*module_, fields);
  ExpectParamsDeclared(*module_->xqryVeiculo);
  ExpectCallValues();

  // The way back is tested as well: a switch that works once could still leave fields or
  // parameters behind on the second exchange.
  ExpectVehicleList(GetParam().oracle_id, Dialect::kOracle);
  ExpectLinkedToDriverDataSet(*module_, fields);
  ExpectParamsDeclared(*module_->xqryVeiculo);
  ExpectCallValues();
}

// An empty carrier text reaches the database as null and selects nothing, as does a text
// that holds no vehicle's carrier key; the packet still describes the twenty fields.
TEST_P(VeiculoCallTest, NoCarrierKeyListsNoVehicle) {
  for (const char* id : {GetParam().oracle_id, GetParam().mssql_id}) {
    // One selection serves both calls below, so the second also shows that GetVeiculo can be
    // repeated without selecting again.
    module_->SelectConnection(id);
    for (const char* carriers : {"", "X99999999999999999999"}) {
      SCOPED_TRACE(std::string(id) + " carriers '" + carriers + "'");
      // A copy, so that just the carriers vary and call_ keeps the values that do find vehicles.
      VeiculoCall call = call_;
      call.carriers = carriers;
      const Variant value = module_->GetVeiculo(call);
      const DataPacket& packet = PacketFromVariant(value);
      ExpectFieldDefinitions(packet);
      EXPECT_TRUE(packet.Rows().empty());
    }
  }
}

// The generator names the instances by engine, giving for example
// Engines/VeiculoCallTest.NoCarrierKeyListsNoVehicle/SQLite in place of an index.
INSTANTIATE_TEST_SUITE_P(Engines, VeiculoCallTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xdb::testing
