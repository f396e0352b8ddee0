// TDataSetProvider: the packet of a dataset (fields, types, rows, paging) and applying a
// delta through BeforeUpdateRecord with its error limit and error result.
#include "platform/broker/provider/dataset_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/broker/provider/error_result.h"
#include "platform/data/field_classes.h"
#include "tests/data/memory_dataset.h"

namespace platform::broker {
namespace {

using base::Variant;
using data::testing::Column;
using data::testing::TMemoryDataSet;
using T = PacketFieldType;

// Gives the message of a thrown base::Exception, or "(no error)" if the action returns normally,
// so success and failure can both be checked with one comparison.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// Decodes the variant form in which packets travel, so that a test can look at fields and rows
// directly.
DataPacket Copy(const Variant& packet) { return PacketFromVariant(packet); }

// Vehicles as the vehicle query returns them.
void FillVehicles(TMemoryDataSet& dataset) {
  dataset.columns = {{"CDVIATURA", data::ftString, 4},
                     {"NMVIATURA", data::ftString},  // an expression: no declared width
                     {"VRPESOUTIL", data::ftFloat},
                     {"QTEIXOS", data::ftInteger}};
  // The nulls sit in different columns, a number in the second row and a string in the third, so
  // packing is exercised on gaps of both kinds.
  dataset.rows = {{"V001", "Truck grande", 1000.0, std::int64_t{3}},
                  {"V002", "Van", 250.5, Variant::Null()},
                  {"V003", Variant::Null(), 0.0, std::int64_t{2}}};
}

// --- Packets

TEST(ProviderPacket, DefaultFieldsPackEveryColumnAndRowOfAClosedDataset) {
  component::TComponent module;
  auto& query = module.InsertComponent(std::make_unique<TMemoryDataSet>());
  FillVehicles(query);
  auto& provider = module.InsertComponent(std::make_unique<TDataSetProvider>());
  provider.SetDataSet(&query);

  const DataPacket packet = Copy(provider.Data());
  ASSERT_EQ(packet.Fields().size(), 4u);
  EXPECT_EQ(packet.Fields()[0].name, "CDVIATURA");
  EXPECT_EQ(packet.Fields()[0].size, 4);
  // "Truck grande" has 12 characters and "Van" 3, while the null adds nothing. The width therefore
  // depends on the rows, unlike the first column, which keeps its declared 4.
  EXPECT_EQ(packet.Fields()[1].size, 12);  // the longest value
  EXPECT_EQ(packet.Fields()[2].type, T::kFloat);
  EXPECT_EQ(packet.Fields()[3].type, T::kInt32);
  ASSERT_EQ(packet.Rows().size(), 3u);
  EXPECT_EQ(packet.Rows()[1].values,
            (PacketValues{"V002", "Van", 250.5, Variant::Null()}));
  // Opened for the packet and closed again.
  EXPECT_FALSE(query.Active());
  // One open and one close show that measuring the undeclared width and packing the rows happen
  // within a single opening of the query.
  EXPECT_EQ(query.opens, 1);
  EXPECT_EQ(query.closes, 1);
}

TEST(ProviderPacket, PersistentFieldsArePackedInTheirOrderWithoutCalculatedOnes) {
  component::TComponent module;
  auto& query = module.InsertComponent(std::make_unique<TMemoryDataSet>());
  FillVehicles(query);
  // Hands the field to the module, which owns it, and attaches it to the query under the given
  // column name. The order of these calls is the order the packet is expected to follow, not that
  // of the query's columns.
  const auto add = [&](auto field, const char* name) -> data::TField& {
    data::TField& added = module.InsertComponent(std::move(field));
    added.SetFieldName(name);
    added.SetDataSet(&query);
    return added;
  };
  data::TField& peso = add(std::make_unique<data::TFloatField>(), "VRPESOUTIL");
  // The lower-case spelling still binds to the column CDVIATURA, and the packet carries the name
  // as the field spells it.
  data::TField& codigo = add(std::make_unique<data::TStringField>(), "cdviatura");
  codigo.SetSize(4);
  codigo.SetRequired(true);
  // Hidden does not mean left out: the field and its values still travel, only marked as hidden.
  peso.SetProviderFlags({data::pfHidden});
  // The query has no column DOBRO. As a calculated field it is skipped, which leaves two packet
  // fields out of three persistent ones.
  data::TField& dobro = add(std::make_unique<data::TFloatField>(), "DOBRO");
  dobro.SetFieldKind(data::fkCalculated);
  auto& provider = module.InsertComponent(std::make_unique<TDataSetProvider>());
  provider.SetDataSet(&query);

  const DataPacket packet = Copy(provider.Data());
  ASSERT_EQ(packet.Fields().size(), 2u);
  EXPECT_EQ(packet.Fields()[0].name, "VRPESOUTIL");
  EXPECT_TRUE(packet.Fields()[0].hidden);
  EXPECT_EQ(packet.Fields()[1].name, "cdviatura");
  EXPECT_TRUE(packet.Fields()[1].required);
  // The third vehicle in field order: weight 0.0 first, then its key. The columns without a
  // persistent field, NMVIATURA and QTEIXOS, are absent.
  EXPECT_EQ(packet.Rows()[2].values, (PacketValues{0.0, "V003"}));
}

// One column type followed through both conversions: packet_type is what the provider writes,
// loaded_type what the client dataset makes of it. The latter differs from type just for ftOraBlob
// and ftOraClob, which come back as ftBlob and ftMemo.
struct TypeCase {
  data::TFieldType type;
  int size;
  Variant value;
  PacketFieldType packet_type;
  data::TFieldType loaded_type;
};

// Every column type the server's queries produce crosses to a client dataset with its
// value intact; the aliases come back as the type they travel as.
TEST(ProviderPacket, ColumnTypesTravelToAClientDataset) {
  const Variant date = Variant::FromDateTime(base::EncodeDate(2026, 3, 7));
  const Variant time = Variant::FromDateTime(base::EncodeTime(14, 30, 5, 250));
  const Variant stamp = Variant::FromDateTime(base::EncodeDate(2026, 3, 7) +
                                              base::EncodeTime(14, 30, 5, 250));
  const base::Bytes bytes{0, 1, 2, 255};
  // Several values sit at the edge of their type: -32768 is the lowest 16-bit signed integer,
  // 65535 the highest unsigned one, and 1 << 40 does not fit in 32 bits. The bytes include 0 and
  // 255, so treating them as terminated text would lose data.
  const std::vector<TypeCase> cases = {
      {data::ftString, 10, "Texto", T::kString, data::ftString},
      {data::ftFixedChar, 2, "AB", T::kFixedChar, data::ftFixedChar},
      {data::ftWideString, 10, "Ação", T::kWideString, data::ftWideString},
      {data::ftGuid, 38, "{22866280-FB44-4DDE-A67B-DFC78A0AE446}", T::kGuid, data::ftGuid},
      {data::ftSmallint, 0, std::int64_t{-32768}, T::kInt16, data::ftSmallint},
      {data::ftWord, 0, std::int64_t{65535}, T::kUInt16, data::ftWord},
      {data::ftInteger, 0, std::int64_t{-7}, T::kInt32, data::ftInteger},
      {data::ftLargeint, 0, std::int64_t{1} << 40, T::kInt64, data::ftLargeint},
      {data::ftAutoInc, 0, std::int64_t{12}, T::kAutoInc, data::ftAutoInc},
      {data::ftBoolean, 0, true, T::kBoolean, data::ftBoolean},
      {data::ftFloat, 0, 0.30000000447034836, T::kFloat, data::ftFloat},
      {data::ftCurrency, 0, 12.34, T::kCurrency, data::ftCurrency},
      {data::ftBCD, 2, 99.5, T::kBcd, data::ftBCD},
      {data::ftDate, 0, date, T::kDate, data::ftDate},
      {data::ftTime, 0, time, T::kTime, data::ftTime},
      {data::ftDateTime, 0, stamp, T::kDateTime, data::ftDateTime},
      {data::ftBytes, 4, bytes, T::kBytes, data::ftBytes},
      {data::ftVarBytes, 8, bytes, T::kVarBytes, data::ftVarBytes},
      {data::ftBlob, 0, bytes, T::kBlob, data::ftBlob},
      {data::ftOraBlob, 0, bytes, T::kBlob, data::ftBlob},
      {data::ftGraphic, 0, bytes, T::kGraphic, data::ftGraphic},
      {data::ftMemo, 0, "linha 1\r\nlinha 2", T::kMemo, data::ftMemo},
      {data::ftOraClob, 0, "clob", T::kMemo, data::ftMemo},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(data::FieldTypeName(c.type));
    TMemoryDataSet query;
    query.columns = {{"CODIGO", data::ftString, 4}, {"VALOR", c.type, c.size}};
    // The second row holds null for each type in turn, so a null must stay distinct from values
    // such as zero or an empty string.
    query.rows = {{"A", c.value}, {"B", Variant::Null()}};
    TDataSetProvider provider;
    provider.SetDataSet(&query);
    const Variant packet = provider.Data();
    EXPECT_EQ(PacketFromVariant(packet).Fields()[1].type, c.packet_type);

    TClientDataSet client;
    // Loading leaves the client on its first row, so the value is checked there and the null after
    // one Next.
    client.SetData(packet);
    EXPECT_EQ(client.FieldDefs()[1].DataType(), c.loaded_type);
    EXPECT_EQ(client.FieldByName("VALOR").Value(), c.value);
    client.Next();
    EXPECT_TRUE(client.FieldByName("VALOR").IsNull());
  }
}

TEST(ProviderPacket, FieldsWithoutPacketTypeAreLeftOut) {
  TMemoryDataSet query;
  query.columns = {{"CODIGO", data::ftString, 4}, {"QUALQUER", data::ftVariant}};
  query.rows = {{"A", 1}};
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  const DataPacket packet = Copy(provider.Data());
  ASSERT_EQ(packet.Fields().size(), 1u);
  // The value of the dropped column goes with it, which keeps each row's values aligned with the
  // packet's fields.
  EXPECT_EQ(packet.Rows()[0].values, PacketValues{"A"});
}

TEST(ProviderPacket, PagesContinueUntilTheLastRowAndResetStartsAgain) {
  TMemoryDataSet query;
  query.columns = {{"N", data::ftInteger}};
  for (int i = 1; i <= 5; ++i) query.rows.push_back({std::int64_t{i}});
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  Variant params, owner;
  // Fetches one page and returns its N values. recs_out starts at -1, so a provider that failed to
  // set it could not match the number of rows, not even for an empty page.
  const auto page = [&](int count, int options) {
    int recs_out = -1;
    const DataPacket packet = Copy(provider.GetRecords(count, recs_out, options, {}, params, owner));
    EXPECT_EQ(recs_out, static_cast<int>(packet.Rows().size()));
    std::vector<int> values;
    for (const PacketRow& row : packet.Rows()) values.push_back(row.values[0].AsInteger());
    return values;
  };
  // The provider keeps its place in the query between calls: two pages give 1, 2 and 3, 4. grReset
  // then goes back to the first row, and the pages run on from there.
  EXPECT_EQ(page(2, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(page(2, 0), (std::vector<int>{3, 4}));
  EXPECT_EQ(page(2, grReset), (std::vector<int>{1, 2}));
  EXPECT_EQ(page(2, 0), (std::vector<int>{3, 4}));
  // Two rows are asked for but only the fifth is left. This short page marks the end, and the
  // provider closes the query it had opened itself.
  EXPECT_EQ(page(2, 0), (std::vector<int>{5}));
  EXPECT_FALSE(query.Active());
  // A count of 0 with grMetaData asks for the field descriptions without any rows.
  EXPECT_EQ(page(0, grMetaData), (std::vector<int>{}));
  // With the earlier run finished, reading starts at the first row again without grReset, and -1
  // takes everything in one packet.
  EXPECT_EQ(page(-1, 0), (std::vector<int>{1, 2, 3, 4, 5}));

  // A dataset that was open stays open on its row.
  query.Open();
  // Moves from row 1 to row 4. The full read that follows has to start at row 1 all the same and
  // put the cursor back on 4 afterwards.
  query.MoveBy(3);
  EXPECT_EQ(page(-1, 0).size(), 5u);
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.RecNo(), 4);
}

TEST(ProviderPacket, OnGetDataMayChangeTheOutgoingRows) {
  TMemoryDataSet query;
  FillVehicles(query);
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  // The handler works on a client dataset holding the outgoing rows and positioned on the first,
  // so it can edit without moving there.
  provider.SetOnGetData(TProviderDataEvent([](component::TObject*, TClientDataSet* data) {
    data->Edit();
    data->FieldByName("NMVIATURA").SetAsString("Primeiro");
    data->Post();
  }));
  const DataPacket packet = Copy(provider.Data());
  EXPECT_EQ(packet.Rows()[0].values[1], Variant("Primeiro"));
  // The handler's edit is part of the plain row; it must not travel as a pending change, or the
  // receiver would take it for an edit of its own.
  EXPECT_TRUE(packet.Changes().empty());
  // The source keeps its value, since the handler changes the outgoing rows and not the query.
  EXPECT_EQ(query.rows[0][1], Variant("Truck grande"));
}

TEST(ProviderPacket, NoDataSetIsAnError) {
  TDataSetProvider provider;
  EXPECT_EQ(MessageOf([&] { provider.Data(); }), "Missing DataSet property");
}

// --- Applying a delta

// An itinerary as the client edits it: keys A..D, changed into one delta of four records
// (modify A, insert B, delete C, modify D).
Variant ItineraryDelta() {
  TClientDataSet client;
  client.FieldDefs().Add("CDVIATURA", data::ftString, 4);
  client.FieldDefs().Add("DSITINERAGRADE", data::ftBlob);
  client.FieldDefs().Add("NRORDENTREGRADE", data::ftString, 5);
  client.CreateDataSet();
  for (const char* key : {"A", "C", "D"}) {
    client.Append();
    client.FieldByName("CDVIATURA").SetAsString(key);
    client.FieldByName("DSITINERAGRADE").SetAsString(std::string("rota ") + key);
    client.FieldByName("NRORDENTREGRADE").SetAsString("1");
    client.Post();
  }
  // Makes A, C and D the unchanged starting point. Without this step their appends would still be
  // in the log and the delta would report them as insertions.
  client.MergeChangeLog();
  // rec_no is the 1-based position at the moment of the call, so it shifts when records are added
  // or deleted in between.
  const auto edit = [&](int rec_no, const char* order) {
    client.SetRecNo(rec_no);
    client.Edit();
    client.FieldByName("NRORDENTREGRADE").SetAsString(order);
    client.Post();
  };
  edit(1, "2");
  // Gives B a key only. Its route and order stay null, and later tests rely on that to tell an
  // insertion from a modification.
  client.Append();
  client.FieldByName("CDVIATURA").SetAsString("B");
  client.Post();
  // The records now stand as A, C, D, B, so position 2 is C. Once it is deleted, D moves up to
  // position 2, which is why the next edit uses the same number.
  client.SetRecNo(2);
  client.Delete();
  edit(2, "9");
  return client.Delta();
}

// Applies ItineraryDelta, failing the records whose key is in failing with a database
// error; returns the keys tried.
std::vector<std::string> Apply(TDataSetProvider& provider, const std::set<std::string>& failing,
                               int max_errors, int& error_count, Variant& result) {
  // Collects the keys in the order the provider offers the records. A caller can thus see where
  // processing stopped, not merely how many records failed.
  std::vector<std::string> tried;
  provider.SetBeforeUpdateRecord(TBeforeUpdateRecordEvent(
      [&](component::TObject*, data::TDataSet*, TClientDataSet* delta, TUpdateKind,
          bool& applied) {
        // A column that a modification left alone reads null in the delta, with its value in
        // OldValue. A and D changed only their order, so their keys come from there, while the
        // inserted B has a new value.
        const std::string key = delta->FieldByName("CDVIATURA").IsNull()
                                    ? delta->FieldByName("CDVIATURA").OldValue().AsString()
                                    : delta->FieldByName("CDVIATURA").AsString();
        // Noted before the possible throw, so that a failing record counts as tried too.
        tried.push_back(key);
        if (failing.count(key) != 0) {
          // The provider is expected to catch this and turn it into an error row. The number 2291
          // and the message are what the error result must repeat.
          throw base::ENativeDatabaseError(2291, "ORA-02291: integrity constraint violated " + key);
        }
        // Not throwing is not enough: a record whose handler leaves applied false is reported as
        // not applied.
        applied = true;
      }));
  result = provider.ApplyUpdates(ItineraryDelta(), max_errors, error_count);
  return tried;
}

// tried lists the keys the handler was given, in delta order; failed lists those that must appear
// in the error result. Records after the stopping point are in neither list.
struct LimitCase {
  int max_errors;
  std::set<std::string> failing;
  std::vector<std::string> tried;
  std::vector<std::string> failed;
};

TEST(ProviderApply, StopsAfterTheAllowedErrorsAndReportsEachFailedRecord) {
  // Processing stops once the errors exceed max_errors, and -1 sets no limit. With 0 the first
  // error ends the run. With 1 and A, B, D failing, A is tolerated and B ends it, so D is never
  // reached. With 2 and A, B failing, the limit is met but not exceeded, so C and D are still
  // tried.
  const std::vector<LimitCase> cases = {
      {0, {}, {"A", "B", "C", "D"}, {}},
      {0, {"B"}, {"A", "B"}, {"B"}},
      {0, {"A", "D"}, {"A"}, {"A"}},
      {-1, {"B", "D"}, {"A", "B", "C", "D"}, {"B", "D"}},
      {1, {"A", "B", "D"}, {"A", "B"}, {"A", "B"}},
      {2, {"A", "B"}, {"A", "B", "C", "D"}, {"A", "B"}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE("max errors " + std::to_string(c.max_errors) + ", failing " +
                 std::to_string(c.failing.size()));
    TDataSetProvider provider;
    int error_count = -1;
    Variant result;
    EXPECT_EQ(Apply(provider, c.failing, c.max_errors, error_count, result), c.tried);
    // Counts failures that happened, not those prepared: with limit 0 and A, D failing the count
    // is 1.
    EXPECT_EQ(error_count, static_cast<int>(c.failed.size()));
    // The error result is an ordinary packet a client dataset reads.
    TClientDataSet errors;
    // In the case without failures the result must still load, giving zero records.
    errors.SetData(result);
    ASSERT_EQ(errors.RecordCount(), static_cast<int>(c.failed.size()));
    for (const std::string& key : c.failed) {
      EXPECT_EQ(errors.FieldByName("CDVIATURA").AsString(), key);
      EXPECT_EQ(errors.FieldByName(kErrorMessageField).AsString(),
                "ORA-02291: integrity constraint violated " + key);
      EXPECT_EQ(errors.FieldByName(kErrorCodeField).AsInteger(), 2291);
      errors.Next();
    }
  }
}

TEST(ProviderApply, ErrorRowsCarryTheRecordsValuesAndKind) {
  TDataSetProvider provider;
  int error_count = 0;
  Variant result;
  // No limit applies, so one modification, one insertion and one deletion fail in a single run. D
  // succeeds and leaves no row.
  Apply(provider, {"A", "B", "C"}, -1, error_count, result);
  const DataPacket errors = Copy(result);
  ASSERT_EQ(errors.Rows().size(), 3u);
  // A modification: its new values over its old ones.
  EXPECT_EQ(errors.Rows()[0].values[0], Variant("A"));
  // The edit changed the order from "1" to "2", and the new value wins.
  EXPECT_EQ(errors.Rows()[0].values[2], Variant("2"));
  // The route was not edited, so it is filled in from the old values. It was set as text but comes
  // back as bytes, because the column is a blob.
  EXPECT_EQ(errors.Rows()[0].values[1], Variant(base::Bytes{'r', 'o', 't', 'a', ' ', 'A'}));
  // Position 5, after the delta's own three columns, tells the kind of update: 0 for a
  // modification, 1 for an insertion, 2 for a deletion.
  EXPECT_EQ(errors.Rows()[0].values[5], Variant(std::int64_t{0}));
  // An insertion: its new values; a deletion: its old ones.
  EXPECT_EQ(errors.Rows()[1].values[1], Variant::Null());
  EXPECT_EQ(errors.Rows()[1].values[5], Variant(std::int64_t{1}));
  EXPECT_EQ(errors.Rows()[2].values[2], Variant("1"));
  EXPECT_EQ(errors.Rows()[2].values[5], Variant(std::int64_t{2}));
}

// What a handler sees, and the itinerary handler's first step: every column that reads
// null takes its old value as its new one.
TEST(ProviderApply, TheHandlerSeesOldAndNewValuesAndMayFillTheNewOnes) {
  TDataSetProvider provider;
  std::vector<std::string> seen;
  provider.SetBeforeUpdateRecord(TBeforeUpdateRecordEvent(
      [&](component::TObject* sender, data::TDataSet*, TClientDataSet* delta, TUpdateKind kind,
          bool& applied) {
        EXPECT_EQ(sender, &provider);
        for (data::TField* field : delta->Fields()) {
          // Writes the old value as the new one, so the code below can read each column directly
          // whether or not it was changed. For the inserted B the old value is null as well, and
          // the column stays null.
          if (field->IsNull()) delta->SetNewValue(*field, field->OldValue());
        }
        data::TField& key = delta->FieldByName("CDVIATURA");
        data::TField& order = delta->FieldByName("NRORDENTREGRADE");
        // Builds one line per record: kind, key, route, then old and new order. Reading OldValue
        // here also shows that filling in the new values leaves the old ones intact.
        seen.push_back(std::to_string(kind) + " " + key.AsString() + " " +
                       delta->FieldByName("DSITINERAGRADE").AsString() + " " +
                       order.OldValue().AsString() + "->" + order.AsString());
        applied = true;
      }));
  int error_count = -1;
  const Variant result = provider.ApplyUpdates(ItineraryDelta(), 0, error_count);
  EXPECT_EQ(error_count, 0);
  // A and D show a real change of order. B has no route and no order, so those parts are empty and
  // two spaces remain before the arrow. C was deleted, and after the filling its new order equals
  // the old one.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 A rota A 1->2", "1 B  ->", "2 C rota C 1->1",
                                            "0 D rota D 1->9"}));
}

struct RefusalCase {
  TProviderOptions options;
  bool handler;
  std::vector<std::string> messages;  // per record: modify A, insert B, delete C, modify D
};

TEST(ProviderApply, RecordsThatNoHandlerAppliesOrTheOptionsRefuseFail) {
  // The first case has no handler and no options. The others have a handler that accepts
  // everything, so their failures come from the options alone. Refusing inserts and deletes hits B
  // and C and lets A and D through; refusing edits hits just A and D.
  const std::vector<RefusalCase> cases = {
      {{}, false, {"Record not applied", "Record not applied", "Record not applied",
                   "Record not applied"}},
      {{poReadOnly}, true, {"Cannot modify a read-only dataset", "Cannot modify a read-only dataset",
                            "Cannot modify a read-only dataset", "Cannot modify a read-only dataset"}},
      {{poDisableInserts, poDisableDeletes}, true, {"Inserts are not allowed", "Deletes are not allowed"}},
      {{poDisableEdits}, true, {"Modifications are not allowed", "Modifications are not allowed"}},
  };
  for (const RefusalCase& c : cases) {
    TDataSetProvider provider;
    provider.SetOptions(c.options);
    if (c.handler) {
      provider.SetBeforeUpdateRecord(TBeforeUpdateRecordEvent(
          [](component::TObject*, data::TDataSet*, TClientDataSet*, TUpdateKind, bool& applied) {
            applied = true;
          }));
    }
    // Without a limit the run goes on past each refusal, so all the messages can be compared at
    // once.
    int error_count = 0;
    TClientDataSet errors;
    errors.SetData(provider.ApplyUpdates(ItineraryDelta(), -1, error_count));
    std::vector<std::string> messages;
    for (errors.First(); !errors.Eof(); errors.Next()) {
      messages.push_back(errors.FieldByName(kErrorMessageField).AsString());
    }
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(ProviderApply, WhatIsNoDeltaIsRefused) {
  TDataSetProvider provider;
  int error_count = -1;
  // Null means there is nothing to apply: no error is raised, the result is null and error_count
  // is set from -1 to 0.
  EXPECT_TRUE(provider.ApplyUpdates(Variant::Null(), 0, error_count).IsNull());
  EXPECT_EQ(error_count, 0);
  // A value that is not a packet at all raises an exception instead of returning an error result,
  // because there are no records to report on.
  EXPECT_EQ(MessageOf([&] { provider.ApplyUpdates("delta", 0, error_count); }),
            "Invalid data packet");
  // A valid packet with one plain row, built by hand. It decodes properly and is refused only
  // because it is data and not a delta.
  DataPacket data;
  PacketField field;
  field.name = "CDVIATURA";
  field.size = 4;
  data.SetFields({field});
  data.AddRow({"A"});
  EXPECT_EQ(MessageOf([&] { provider.ApplyUpdates(PacketToVariant(data), 0, error_count); }),
            "The data packet is not a delta");
}

}  // namespace
}  // namespace platform::broker
