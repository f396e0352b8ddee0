// TClientDataSet over packets: filters and index orders, the change log and its delta,
// persistent and calculated fields, and loads that fail without changing the dataset.
#include "platform/broker/client/client_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/broker/packet/data_packet.h"
#include "platform/broker/packet/packet_json.h"
#include "platform/data/field_classes.h"

namespace platform::broker {
namespace {

using base::Variant;
using T = PacketFieldType;

// Size carries the width of the text columns; the date, float and dataset columns below leave it
// at 0.
PacketField Field(std::string name, PacketFieldType type, int size = 0) {
  PacketField field;
  field.name = std::move(name);
  field.type = type;
  field.size = size;
  return field;
}

// Midnight of a day in March 2026. Day(7) and Day(9) fall on either side of the '08/03/2026' that
// one filter case compares with.
Variant Day(int day) { return Variant::FromDateTime(base::EncodeDate(2026, 3, day)); }

// Order items as the shipping screen sends them, in no particular order.
DataPacket OrderItems() {
  // Positions in this packet are relied on below: Describe reads values[0] as NRPEDIDO and
  // values[5] as QTDEAEXP, one test writes values[4] as CDFILIAL, and hand-made change records
  // point at rows by index. Inserting a column or a row shifts those numbers, and another row also
  // changes the expected counts.
  DataPacket packet;
  packet.SetFields({Field("NRPEDIDO", T::kString, 10), Field("NRITEMPED", T::kString, 10),
                    Field("IDPRIOPED", T::kString, 1), Field("DTENTPED", T::kDateTime),
                    Field("CDFILIAL", T::kString, 4), Field("QTDEAEXP", T::kFloat)});
  packet.AddRow({"300", "1", "2", Day(9), "0001", 5.0});
  packet.AddRow({"100", "2", "1", Day(9), "0002", 12.5});
  packet.AddRow({"100", "1", "1", Day(9), "0001", 3.0});
  // The one null quantity. It sorts before the numbers, and neither "QTDEAEXP > 4" nor its
  // negation selects it.
  packet.AddRow({"200", "1", "1", Day(7), "0001", Variant::Null()});
  packet.AddRow({"400", "1", "2", Day(7), "0002", 8.0});
  return packet;
}

Variant OrderItemsVariant() { return PacketToVariant(OrderItems()); }

// "NRPEDIDO/NRITEMPED" of each visible row, from the first.
std::vector<std::string> Keys(TClientDataSet& dataset) {
  // Walking the rows moves the cursor and leaves it at the end, so a test that goes on to edit has
  // to position the dataset again.
  std::vector<std::string> keys;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    keys.push_back(dataset.FieldByName("NRPEDIDO").AsString() + "/" +
                   dataset.FieldByName("NRITEMPED").AsString());
  }
  return keys;
}

// Returns the message instead of letting the exception out, so a test can check the text and then
// look at the dataset. An exception not derived from base::Exception still escapes and fails the
// test.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::Exception& e) {
    return e.Message();
  }
  // A fixed text stands for success, which lets a test require some error without naming its
  // wording, by comparing for inequality.
  return "(no error)";
}

// Creates a persistent field owned by the given component; the returned reference is valid as long
// as that owner keeps the field. Name and kind are set before SetDataSet, so the field is complete
// when it joins the dataset.
template <typename F>
F& AddField(data::TDataSet& dataset, component::TComponent& owner, const std::string& name,
            data::TFieldKind kind = data::fkData) {
  F& field = owner.InsertComponent(std::make_unique<F>());
  field.SetFieldName(name);
  field.SetFieldKind(kind);
  field.SetDataSet(&dataset);
  return field;
}

// --- Filters and indexes

struct OrderCase {
  // An empty string in any of these three means that the setting is not used; a case gives at most
  // one of the two index settings.
  const char* filter;
  const char* index_field_names;
  const char* index_name;  // one of the IndexDefs below
  std::vector<std::string> keys;
};

// Runs every case on a fresh dataset. idxItem shows how the keys rank: priority '1' comes first,
// and within it the 7th before the 9th, giving 200/1, 100/1, 100/2; priority '2' follows the same
// way with 400/1 and 300/1.
TEST(ClientDataSetOrder, FiltersAndIndexesSelectAndOrderRows) {
  const std::vector<OrderCase> cases = {
      {"", "", "", {"300/1", "100/2", "100/1", "200/1", "400/1"}},
      {"", "", "idxItem", {"200/1", "100/1", "100/2", "400/1", "300/1"}},
      {"", "NRPEDIDO;NRITEMPED", "", {"100/1", "100/2", "200/1", "300/1", "400/1"}},
      {"", "", "idxPedidoDesc", {"400/1", "300/1", "200/1", "100/2", "100/1"}},
      {"", "QTDEAEXP", "", {"200/1", "100/1", "300/1", "400/1", "100/2"}},
      {"CDFILIAL = '0001'", "", "idxItem", {"200/1", "100/1", "300/1"}},
      {"QTDEAEXP > 4 and IDPRIOPED = '2'", "NRPEDIDO", "", {"300/1", "400/1"}},
      // Null compares as unknown either way round.
      {"not (QTDEAEXP > 4)", "", "", {"100/1"}},
      {"QTDEAEXP is null", "", "", {"200/1"}},
      {"DTENTPED < '08/03/2026'", "NRPEDIDO", "", {"200/1", "400/1"}},
      {"NRPEDIDO = '1*'", "", "idxItem", {"100/1", "100/2"}},
      {"CDFILIAL = '9999'", "", "idxItem", {}},
  };
  for (const OrderCase& c : cases) {
    // Names the failing case by its filter and index, since the loop reports all of them from the
    // same lines.
    SCOPED_TRACE(std::string(c.filter) + " | " + c.index_field_names + c.index_name);
    TClientDataSet dataset;
    // The definitions have to exist before SetIndexName looks one up by name.
    dataset.IndexDefs().Add("idxItem", "IDPRIOPED;DTENTPED;NRPEDIDO;NRITEMPED");
    dataset.IndexDefs().Add("idxPedidoDesc", "NRPEDIDO;NRITEMPED", {ixDescending});
    dataset.SetData(OrderItemsVariant());
    dataset.SetFilter(c.filter);
    dataset.SetFiltered(true);
    if (*c.index_name != '\0') dataset.SetIndexName(c.index_name);
    if (*c.index_field_names != '\0') dataset.SetIndexFieldNames(c.index_field_names);
    EXPECT_EQ(Keys(dataset), c.keys);
    // RecordCount counts the rows that pass the filter, not the rows stored.
    EXPECT_EQ(dataset.RecordCount(), static_cast<int>(c.keys.size()));
    // Ordering and filtering never change what the rows hold.
    EXPECT_EQ(PacketFromVariant(dataset.Data()), OrderItems());
  }
}

TEST(ClientDataSetOrder, IndexSetBeforeLoadingAppliesWhenItOpens) {
  TClientDataSet dataset;
  // No columns are known yet at this point, so the names can only be resolved once SetData brings
  // them.
  dataset.SetIndexFieldNames("NRPEDIDO;NRITEMPED");
  dataset.SetData(OrderItemsVariant());
  EXPECT_EQ(Keys(dataset), (std::vector<std::string>{"100/1", "100/2", "200/1", "300/1", "400/1"}));
  // An edit that changes the key moves the row and keeps it current.
  dataset.First();
  dataset.Edit();
  dataset.FieldByName("NRPEDIDO").SetAsString("350");
  dataset.Post();
  EXPECT_EQ(dataset.FieldByName("NRPEDIDO").AsString(), "350");
  // RecNo counts from 1 in index order. With 100/1 renamed to 350/1 the order is 100/2, 200/1,
  // 300/1, 350/1, 400/1, which makes the edited row the fourth.
  EXPECT_EQ(dataset.RecNo(), 4);
}

TEST(ClientDataSetOrder, BadIndexOrFilterLeavesTheDatasetAsItWas) {
  TClientDataSet dataset;
  dataset.SetData(OrderItemsVariant());
  dataset.SetIndexFieldNames("NRPEDIDO");
  // The first name is valid and the second is not: the list is taken as a whole or not at all.
  EXPECT_EQ(MessageOf([&] { dataset.SetIndexFieldNames("NRPEDIDO;NADA"); }),
            "Field 'NADA' not found");
  EXPECT_EQ(MessageOf([&] { dataset.SetIndexName("idxNenhum"); }), "Index 'idxNenhum' not found");
  EXPECT_EQ(dataset.IndexFieldNames(), "NRPEDIDO");
  // 100/2 and 100/1 tie on NRPEDIDO and keep their storage order, in which 100/2 comes first.
  // Without the index the first row would be 300/1, so this also shows that the old order is still
  // in force.
  EXPECT_EQ(Keys(dataset).front(), "100/2");
  // Filtering is switched on first, with an empty filter that passes all five rows, so the refused
  // text meets an active filter and must leave that one in place.
  dataset.SetFiltered(true);
  EXPECT_NE(MessageOf([&] { dataset.SetFilter("NADA = 1"); }), "(no error)");
  EXPECT_EQ(dataset.Filter(), "");
  EXPECT_EQ(dataset.RecordCount(), 5);
}

// --- The change log

// The change records of a delta as "kind: old -> new" texts of NRPEDIDO and QTDEAEXP,
// where "-" is an unassigned (unchanged) column and "null" a null one.
std::vector<std::string> Describe(const DataPacket& delta) {
  const auto text = [](const Variant& v) {
    // Empty is kept apart from null because they say different things in a delta: empty leaves the
    // column alone, null sets it to null.
    return v.IsEmpty() ? std::string("-") : v.IsNull() ? std::string("null") : v.AsString();
  };
  const auto row = [&](std::size_t index) {
    const PacketValues& values = delta.Rows()[index].values;
    return text(values[0]) + "," + text(values[5]);
  };
  std::vector<std::string> out;
  for (const ChangeRecord& change : delta.Changes()) {
    // Each kind reads just the row indexes it has: a modification both, an insertion the new one,
    // a deletion the old one. The other index may be kNoRow, which must not be used as a position
    // in Rows().
    switch (change.kind) {
      case ChangeKind::kModified:
        out.push_back("modified " + row(change.old_row) + " -> " + row(change.new_row));
        break;
      case ChangeKind::kInserted: out.push_back("inserted " + row(change.new_row)); break;
      case ChangeKind::kDeleted: out.push_back("deleted " + row(change.old_row)); break;
    }
  }
  return out;
}

// Leaves the cursor on the row it finds, which the edit or delete after it acts on. FAIL records a
// fatal failure but returns from this helper only; the calling test goes on with the cursor at the
// end.
void Locate(TClientDataSet& dataset, const std::string& nrpedido, const std::string& nritemped) {
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    if (dataset.FieldByName("NRPEDIDO").AsString() == nrpedido &&
        dataset.FieldByName("NRITEMPED").AsString() == nritemped) {
      return;
    }
  }
  FAIL() << "no row " << nrpedido << "/" << nritemped;
}

// Edits the current row and posts at once, so each call is a complete change as far as the log is
// concerned.
void SetQuantity(TClientDataSet& dataset, double quantity) {
  dataset.Edit();
  dataset.FieldByName("QTDEAEXP").SetAsFloat(quantity);
  dataset.Post();
}

// Takes rows through each path of the log. Eight posts and three deletes end as five records:
// 100/2 goes from 12.5 over 10 to 11 and is logged once, as 12.5 to 11, while the row 600 is added
// and removed and is not logged at all.
TEST(ClientDataSetChangeLog, EditsAppendsAndDeletesMakeTheDelta) {
  TClientDataSet dataset;
  dataset.SetData(OrderItemsVariant());
  Locate(dataset, "100", "2");
  SetQuantity(dataset, 10);
  SetQuantity(dataset, 11);  // a second edit of the same row stays one record
  dataset.Append();
  dataset.FieldByName("NRPEDIDO").SetAsString("500");
  dataset.FieldByName("NRITEMPED").SetAsString("1");
  dataset.Post();
  SetQuantity(dataset, 2);  // edits of a new row stay in its insertion
  Locate(dataset, "400", "1");
  dataset.Delete();
  Locate(dataset, "300", "1");
  SetQuantity(dataset, 1);
  dataset.Delete();  // an edited row that goes is deleted with its values before the edit
  dataset.Append();
  dataset.FieldByName("NRPEDIDO").SetAsString("600");
  dataset.Post();
  dataset.Delete();  // a new row that goes leaves no trace
  Locate(dataset, "200", "1");
  dataset.Edit();
  dataset.FieldByName("QTDEAEXP").SetAsFloat(7);
  // Clearing a column is a change like any other, so the new side of the record shows null here,
  // where the untouched NRPEDIDO of 100/2 shows as unassigned.
  dataset.FieldByName("NRPEDIDO").Clear();
  dataset.Post();

  EXPECT_EQ(dataset.ChangeCount(), 5);
  // The records come in the order the rows were changed, not in storage order: 400 is deleted
  // before 300 although 300 is stored first.
  const DataPacket delta = PacketFromVariant(dataset.Delta());
  EXPECT_TRUE(delta.IsDelta());
  EXPECT_EQ(Describe(delta), (std::vector<std::string>{
                                 "modified 100,12.5 -> -,11",
                                 "inserted 500,2",
                                 "deleted 400,8",
                                 "deleted 300,5",
                                 "modified 200,null -> null,7",
                             }));
  // Data holds the current rows in storage order, edits applied, deleted rows left out.
  const DataPacket data = PacketFromVariant(dataset.Data());
  EXPECT_FALSE(data.IsDelta());
  // Five rows loaded, less 300/1 and 400/1, plus 500/1. What remains is 100/2, 100/1, the former
  // 200/1 with its key cleared, and 500/1.
  ASSERT_EQ(data.Rows().size(), 4u);
  EXPECT_EQ(data.Rows()[0].values[5], Variant(11.0));
  EXPECT_EQ(data.Rows()[1].values[0], Variant("100"));
  EXPECT_EQ(data.Rows()[2].values[0], Variant::Null());
  EXPECT_EQ(data.Rows()[3].values[0], Variant("500"));
}

// Uses both ways to empty the log. CancelUpdates goes back to the rows as loaded, undoing edits,
// deletions and the appended row together; MergeChangeLog keeps the current rows and makes them
// the new starting point.
TEST(ClientDataSetChangeLog, CancelUpdatesRestoresAndMergeKeepsTheRows) {
  TClientDataSet dataset;
  dataset.SetData(OrderItemsVariant());
  Locate(dataset, "100", "2");
  SetQuantity(dataset, 1);
  dataset.Delete();
  dataset.Append();
  dataset.FieldByName("NRPEDIDO").SetAsString("500");
  dataset.Post();
  Locate(dataset, "300", "1");
  SetQuantity(dataset, 9);
  // OldValue gives the value from before the logged edit, while the field itself already reads 9.
  EXPECT_EQ(dataset.FieldByName("QTDEAEXP").OldValue(), Variant(5.0));

  dataset.CancelUpdates();
  EXPECT_EQ(dataset.ChangeCount(), 0);
  EXPECT_EQ(PacketFromVariant(dataset.Data()), OrderItems());

  Locate(dataset, "300", "1");
  SetQuantity(dataset, 9);
  dataset.Delete();
  dataset.MergeChangeLog();
  EXPECT_EQ(dataset.ChangeCount(), 0);
  EXPECT_TRUE(PacketFromVariant(dataset.Delta()).Changes().empty());
  // The deletion outlasts the merge: 300/1 is gone for good and four of the five rows are left.
  EXPECT_EQ(dataset.RecordCount(), 4);
  EXPECT_EQ(PacketFromVariant(dataset.Data()).Rows().size(), 4u);
}

TEST(ClientDataSetChangeLog, WithoutLogChangesEditsAreNotLogged) {
  TClientDataSet dataset;
  // Switched off before loading, so no edit of this dataset is ever logged. The edit and the
  // delete still take effect on the row that SetData made current.
  dataset.SetLogChanges(false);
  dataset.SetData(OrderItemsVariant());
  SetQuantity(dataset, 1);
  dataset.Delete();
  EXPECT_EQ(dataset.ChangeCount(), 0);
  EXPECT_EQ(PacketFromVariant(dataset.Data()).Rows().size(), 4u);
}

// Builds by hand the packet that the client's edits amount to and checks that a second dataset
// ends up with the same delta and the same data as the client.
TEST(ClientDataSetChangeLog, APacketWithAChangeLogLoadsItsCurrentValuesAndLog) {
  TClientDataSet client;
  client.SetData(OrderItemsVariant());
  Locate(client, "100", "2");
  client.Edit();
  client.FieldByName("CDFILIAL").SetAsString("0009");
  client.Post();
  Locate(client, "400", "1");
  client.Delete();
  // The packet a desktop client sends: its rows with their change log.
  DataPacket sent = OrderItems();
  std::vector<PacketRow> rows = sent.Rows();
  // All six values start unassigned and just CDFILIAL is filled in, so the reader has to take the
  // rest, such as the quantity 12.5, from the original row.
  PacketRow changed{RowState::kModified, PacketValues(6)};
  changed.values[4] = "0009";
  rows[1].state = RowState::kOriginal;
  // The new version goes directly after its original at index 1. That moves 400/1 from index 4 to
  // 5, which is why the deletion below refers to row 5.
  rows.insert(rows.begin() + 2, changed);
  rows[5].state = RowState::kDeleted;
  sent.SetRows(rows, {{ChangeKind::kModified, 1, 2}, {ChangeKind::kDeleted, 5, kNoRow}});
  // Going through JSON shows that row states, change records and unassigned values survive the
  // text form as well.
  const DataPacket reread = DataPacketFromJson(DataPacketToJson(sent));

  TClientDataSet server;
  server.SetData(PacketToVariant(reread));
  // Six packet rows make four records: the original and its new version count as one, and the
  // deleted row is not visible.
  EXPECT_EQ(server.RecordCount(), 4);
  Locate(server, "100", "2");
  EXPECT_EQ(server.FieldByName("CDFILIAL").AsString(), "0009");
  EXPECT_EQ(server.FieldByName("QTDEAEXP").AsFloat(), 12.5);
  EXPECT_EQ(server.UpdateStatus(), usModified);
  EXPECT_EQ(server.ChangeCount(), 2);
  EXPECT_EQ(PacketFromVariant(server.Delta()), PacketFromVariant(client.Delta()));
  EXPECT_EQ(PacketFromVariant(server.Data()), PacketFromVariant(client.Data()));
}

// --- Fields

TEST(ClientDataSetFields, PersistentFieldsBindByNameAndCalculatedOnesStayOut) {
  component::TComponent owner;
  TClientDataSet& dataset = owner.InsertComponent(std::make_unique<TClientDataSet>());
  auto& pedido = AddField<data::TStringField>(dataset, owner, "nrpedido");
  pedido.SetSize(4);  // narrower than the packet's column: accepted
  auto& quantidade = AddField<data::TFloatField>(dataset, owner, "QtdeAExp");
  auto& entrega = AddField<data::TDateTimeField>(dataset, owner, "DTENTPED");
  auto& dobro = AddField<data::TFloatField>(dataset, owner, "DOBRO", data::fkCalculated);
  // Set before SetData, so that DOBRO has a value as soon as the first row is current. The handler
  // captures the fields by reference, and both belong to the owner.
  dataset.SetOnCalcFields(data::TDataSetNotifyEvent(
      [&](data::TDataSet*) { dobro.SetAsFloat(quantidade.AsFloat() * 2); }));
  dataset.SetData(OrderItemsVariant());

  // With persistent fields present the dataset creates none of its own: four fields, although the
  // packet has six columns.
  EXPECT_EQ(dataset.FieldCount(), 4);
  EXPECT_EQ(pedido.AsString(), "300");
  EXPECT_EQ(entrega.AsDateTime(), Day(9).AsDateTime());
  EXPECT_EQ(dobro.AsFloat(), 10.0);
  // A filter can use a calculated field. Only 12.5 doubled passes 20; the next largest quantity,
  // 8, gives 16.
  dataset.SetFilter("DOBRO > 20");
  dataset.SetFiltered(true);
  ASSERT_EQ(dataset.RecordCount(), 1);
  EXPECT_EQ(pedido.AsString(), "100");
  // The columns without a field stay in the rows; the calculated one is in no packet.
  EXPECT_EQ(PacketFromVariant(dataset.Data()), OrderItems());
}

struct BadLoad {
  const char* what;
  // A function rather than a value, so the variant is made inside the guarded call when the case
  // runs. The packets it captures by reference are declared before the list and outlive the loop.
  std::function<Variant()> data;
  const char* message;
};

TEST(ClientDataSetFields, AFailedLoadLeavesTheDatasetAsItWas) {
  DataPacket text_quantity;
  text_quantity.SetFields({Field("NRPEDIDO", T::kString, 10), Field("QTDEAEXP", T::kString, 5)});
  text_quantity.AddRow({"900", "5"});
  DataPacket no_quantity;
  no_quantity.SetFields({Field("NRPEDIDO", T::kString, 10)});
  // Both persistent fields would bind to this packet; it is the extra ITENS column, which has no
  // field, that makes the load fail.
  DataPacket nested;
  PacketField detail = Field("ITENS", T::kDataSet);
  detail.children = {Field("NRITEMPED", T::kString, 10)};
  nested.SetFields({Field("NRPEDIDO", T::kString, 10), Field("QTDEAEXP", T::kFloat), detail});
  const std::vector<BadLoad> cases = {
      {"a text", [] { return Variant("not a packet"); }, "Invalid data packet"},
      {"a text column for a float field", [&] { return PacketToVariant(text_quantity); },
       "Type mismatch for field 'QTDEAEXP', expecting: Float actual: String"},
      {"a missing column", [&] { return PacketToVariant(no_quantity); },
       "Field 'QTDEAEXP' not found"},
      {"a nested dataset", [&] { return PacketToVariant(nested); },
       "Field 'ITENS' of type dataSet cannot be loaded"},
  };
  for (const BadLoad& c : cases) {
    SCOPED_TRACE(c.what);
    component::TComponent owner;
    TClientDataSet& dataset = owner.InsertComponent(std::make_unique<TClientDataSet>());
    AddField<data::TStringField>(dataset, owner, "NRPEDIDO");
    AddField<data::TFloatField>(dataset, owner, "QTDEAEXP");
    dataset.SetData(OrderItemsVariant());
    // Moves to the third row and edits it, so the dataset has a position, a logged change and a
    // changed value to lose if a failed load touched anything.
    dataset.Next();
    dataset.Next();
    SetQuantity(dataset, 42);
    const Variant before = dataset.Data();
    EXPECT_EQ(MessageOf([&] { dataset.SetData(c.data()); }), c.message);
    ASSERT_TRUE(dataset.Active());
    EXPECT_EQ(dataset.RecNo(), 3);
    EXPECT_EQ(dataset.ChangeCount(), 1);
    EXPECT_EQ(PacketFromVariant(dataset.Data()), PacketFromVariant(before));
  }
}

TEST(ClientDataSetFields, ClosedDatasetsStayClosedWhenALoadFails) {
  TClientDataSet dataset;
  EXPECT_EQ(MessageOf([&] { dataset.SetData(Variant(3)); }), "Invalid data packet");
  EXPECT_FALSE(dataset.Active());
  // The rejected data leaves nothing behind that Open could use.
  EXPECT_EQ(MessageOf([&] { dataset.Open(); }), "Missing data provider or data packet");
}

// --- Creating, emptying, closing

TEST(ClientDataSetLifecycle, CreateAppendEmptyAndClose) {
  TClientDataSet dataset;
  dataset.FieldDefs().Add("CODIGO", data::ftString, 21);
  dataset.FieldDefs().Add("NOME", data::ftString);  // width taken from the longest value
  dataset.FieldDefs().Add("QTD", data::ftInteger);
  dataset.CreateDataSet();
  EXPECT_TRUE(dataset.Active());
  EXPECT_TRUE(dataset.IsEmpty());
  dataset.Append();
  dataset.FieldByName("CODIGO").SetAsString("0001");
  dataset.FieldByName("NOME").SetAsString("Filial Centro");
  dataset.FieldByName("QTD").SetAsInteger(3);
  dataset.Post();
  dataset.Insert();  // before the current row
  dataset.FieldByName("CODIGO").SetAsString("0000");
  dataset.Post();

  const DataPacket data = PacketFromVariant(dataset.Data());
  ASSERT_EQ(data.Fields().size(), 3u);
  EXPECT_EQ(data.Fields()[0].size, 21);
  // NOME was defined without a width, and "Filial Centro" has 13 characters.
  EXPECT_EQ(data.Fields()[1].size, 13);
  EXPECT_EQ(data.Fields()[2].type, T::kInt32);
  ASSERT_EQ(data.Rows().size(), 2u);
  // Insert put 0000 ahead of 0001 in storage too, not just on display, so the row posted last is
  // the first in the packet.
  EXPECT_EQ(data.Rows()[0].values[0], Variant("0000"));
  // The column is declared as 32-bit, yet its value is held as a 64-bit integer, so the expected
  // Variant must be made from one.
  EXPECT_EQ(data.Rows()[1].values[2], Variant(std::int64_t{3}));
  EXPECT_EQ(dataset.ChangeCount(), 2);
  EXPECT_EQ(MessageOf([&] { dataset.CreateDataSet(); }),
            "Cannot perform this operation on an open dataset");

  dataset.EmptyDataSet();
  EXPECT_TRUE(dataset.IsEmpty());
  // Emptying drops the two logged insertions along with the rows; it does not log two deletions.
  EXPECT_EQ(dataset.ChangeCount(), 0);
  dataset.Close();
  // A closed dataset gives a null Variant, not a packet without rows.
  EXPECT_TRUE(dataset.Data().IsNull());
  EXPECT_EQ(dataset.FieldDefs().Count(), 3);  // the definitions remain for the next create
}

}  // namespace
}  // namespace platform::broker
