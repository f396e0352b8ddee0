/*
 * Pins the rules a data packet keeps in memory: which field definitions, values, change logs and
 * parameters it accepts, and the wording with which it refuses the rest. The tests define fields
 * first and add rows after, because a packet that holds rows no longer takes fields. ErrorOf turns
 * a refusal into a string, so that tables can pair bad input with its message. Several tests then
 * look at the packet again, since a refused call must leave it as it was. Indexes in the code
 * count from 0, while the messages count rows and change records from 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "packet_fixtures.h"
#include "platform/base/errors.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using namespace testing;

// Runs the action and returns the message of the EDataPacketError it throws ("" if none).
template <typename F>
std::string ErrorOf(F&& action) {
  // Catches EDataPacketError alone; an exception of another type escapes and fails the test. An
  // empty result stands for an accepted action.
  try {
    action();
  } catch (const EDataPacketError& e) {
    return e.Message();
  }
  return "";
}

TEST(PacketFieldTest, InvalidDefinitionsAreRefused) {
  PacketField bcd_scale = Field("V", T::kBcd, 4);
  bcd_scale.decimals = 5;
  PacketField childless_adt = Field("A", T::kAdt);
  // The size of an array field is its element count, so 3 elements with one child field contradict
  // each other.
  PacketField array_count = Field("A", T::kArray, 3);
  array_count.children = {Field("A0", T::kInt32)};
  PacketField child_of_scalar = Field("I", T::kInt32);
  child_of_scalar.children = {Field("X", T::kInt32)};
  PacketField twin_children = Field("D", T::kDataSet);
  // The names differ in case alone, and the message quotes the later spelling, 'QT'.
  twin_children.children = {Field("Qt", T::kFloat), Field("QT", T::kInt32)};
  PacketField decimals_on_float = Field("F", T::kFloat);
  decimals_on_float.decimals = 2;
  const struct {
    PacketField field;
    const char* message;
  } cases[] = {
      {Field("", T::kString, 4), "A field definition has no name"},
      {Field("S", T::kString, 0), "Field 'S' (string) has size 0; it must lie between 1 and"},
      {Field("S", T::kString, kMaxFieldSize + 1), "Field 'S' (string) has size 1048577"},
      {Field("B", T::kBytes, -1), "Field 'B' (bytes) has size -1"},
      {Field("I", T::kInt32, 4), "Field 'I' (int32) cannot have a size"},
      {Field("V", T::kBcd, 33), "Field 'V' (bcd) has precision 33; it must lie between 1 and 32"},
      {bcd_scale, "Field 'V' (bcd) has 5 decimals for precision 4"},
      {decimals_on_float, "Field 'F' (float) cannot have decimals"},
      {childless_adt, "Field 'A' (adt) needs at least one child field"},
      {array_count, "Field 'A' (array) declares 3 elements but has 1 element fields"},
      {child_of_scalar, "Field 'I' (int32) cannot have child fields"},
      {twin_children, "Field 'D' (dataSet) has two child fields named 'QT'"},
  };
  for (const auto& c : cases) {
    DataPacket p;
    // With position 0, rfind can match at the start only, which makes this a prefix test. An
    // expected message may therefore stop early, as "must lie between 1 and" does before the upper
    // limit.
    EXPECT_EQ(ErrorOf([&] { p.AddField(c.field); }).rfind(c.message, 0), 0u)
        << c.message << " / got: " << ErrorOf([&] { p.AddField(c.field); });
    EXPECT_TRUE(p.Fields().empty());
  }
}

TEST(PacketFieldTest, NamesAreUniqueWithoutRegardToCaseAndFixedOnceRowsExist) {
  DataPacket p;
  p.AddField(Field("CdFilial", T::kString, 4));
  EXPECT_EQ(ErrorOf([&] { p.AddField(Field("CDFILIAL", T::kInt32)); }),
            "Duplicate field name 'CDFILIAL'");
  // The lookup ignores case as well and returns the index of the field. An unknown name gives
  // kNoField instead of an exception.
  EXPECT_EQ(p.FindField("cdfilial"), 0u);
  EXPECT_EQ(p.FindField("NRGRADE"), DataPacket::kNoField);
  // A single row is enough to fix the field list: the next AddField fails although its name is
  // new.
  p.AddRow({Variant("0001")});
  EXPECT_EQ(ErrorOf([&] { p.AddField(Field("NRGRADE", T::kString, 10)); }),
            "Cannot change the fields of a data packet that holds rows");
  EXPECT_EQ(p.Fields().size(), 1u);
}

TEST(PacketFieldTest, TypeNamesReadBack) {
  // Relies on the enumerators running without gaps from 0 to kDataSet. A type added after kDataSet
  // would not be visited.
  for (int t = 0; t <= static_cast<int>(T::kDataSet); ++t) {
    const auto type = static_cast<PacketFieldType>(t);
    EXPECT_EQ(PacketFieldTypeFromName(PacketFieldTypeName(type)), type);
  }
  EXPECT_EQ(PacketFieldTypeFromName("String"), std::nullopt);  // names are exact
}

TEST(DataPacketTest, ValuesMustSuitTheirFieldType) {
  PacketField adt = Field("ADT", T::kAdt);
  // An adt value is an array with one value per child field, in their order. A nested dataset
  // takes an array of rows, each again an array, which is why the accepted case below wraps 1.0
  // twice.
  adt.children = {Field("A", T::kInt32), Field("B", T::kString, 5)};
  PacketField nested = Field("DET", T::kDataSet);
  nested.children = {Field("Q", T::kFloat)};
  // Several values sit one step past a limit. 1 << 31 is 2147483648, one more than an int32 holds.
  // Dates count days from 1899-12-30, so 2958466 is the first day of the year 10000 and -693594
  // the day before 0001-01-01. A plain double such as 45000.0 is no date, although FromDateTime
  // takes a double too.
  const struct {
    PacketField field;
    Variant value;
    const char* message;  // "" when the value fits
  } cases[] = {
      {Field("S", T::kString, 10), Variant(5),
       "Field 'S' (string) cannot hold a value of type Int64"},
      {Field("S", T::kString, 10), Variant::Null(), ""},
      {Field("M", T::kMemo), Variant(Bytes{1}),
       "Field 'M' (memo) cannot hold a value of type Array of Byte"},
      {Field("I", T::kInt16), Variant(40000), "Field 'I' (int16) cannot hold the value 40000"},
      {Field("I", T::kInt16), Variant(-32768), ""},
      {Field("W", T::kUInt16), Variant(-1), "Field 'W' (uint16) cannot hold the value -1"},
      {Field("I", T::kInt32), Variant(std::int64_t{1} << 31), "cannot hold the value 2147483648"},
      {Field("A", T::kAutoInc), Variant(2.0),
       "Field 'A' (autoInc) cannot hold a value of type Double"},
      {Field("F", T::kFloat), Variant(2), "Field 'F' (float) cannot hold a value of type Int64"},
      {Field("F", T::kFloat), Variant(std::nan("")),
       "Field 'F' (float) cannot hold a value that is not finite"},
      {Field("C", T::kCurrency), Variant(HUGE_VAL), "cannot hold a value that is not finite"},
      {Field("B", T::kBoolean), Variant("TRUE"),
       "Field 'B' (boolean) cannot hold a value of type String"},
      {Field("D", T::kDate), DateTime(2024, 1, 2, 3, 4, 5, 6),
       "Field 'D' (date) cannot hold a time of day"},
      {Field("D", T::kDate), Variant(45000.0),
       "Field 'D' (date) cannot hold a value of type Double"},
      {Field("T", T::kTime), Date(2024, 1, 2), "Field 'T' (time) cannot hold a date"},
      {Field("X", T::kDateTime), Variant::FromDateTime(2958466.0),
       "cannot hold a date outside the years 1 to 9999"},
      {Field("X", T::kDateTime), Variant::FromDateTime(-693594.0),
       "cannot hold a date outside the years 1 to 9999"},
      {Field("G", T::kGraphic), Variant("PNG"),
       "Field 'G' (graphic) cannot hold a value of type String"},
      {adt, Variant(VariantArray{Variant(1)}),
       "Field 'ADT' (adt) cannot hold 1 values for 2 child fields"},
      {adt, Variant(VariantArray{Variant(1), Variant(2)}),
       "Field 'B' (string) cannot hold a value of type Int64"},
      {nested, Variant(VariantArray{Variant(1.0)}),
       "Field 'DET' (dataSet) cannot hold a value of type Double"},
      {nested, Variant(VariantArray{Variant(VariantArray{Variant(1.0)})}), ""},
      {Field("S", T::kString, 10), PacketToVariant(DataPacket()),
       "cannot hold a value of type DataPacket"},
  };
  for (const auto& c : cases) {
    DataPacket p;
    p.AddField(c.field);
    const std::string error = ErrorOf([&] { p.AddRow({c.value}); });
    // An empty expected message is found in any string, so this line proves nothing for values
    // that fit. For those the row count below shows that the row was stored.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.message << " / got: " << error;
    if (*c.message != '\0') {
      EXPECT_NE(error, "") << c.message;
    }
    EXPECT_EQ(p.Rows().size(), *c.message ? 0u : 1u);
  }
}

TEST(DataPacketTest, UnassignedOnlyInModifiedRows) {
  // Variant() is unassigned and Variant::Null() is a null. Only the new values of a modification
  // may be unassigned, where it means that the column did not change; the old values must be
  // complete.
  DataPacket p;
  p.SetFields({Field("K", T::kInt32), Field("V", T::kString, 5)});
  EXPECT_EQ(ErrorOf([&] {
              p.AddRow({Variant(1), Variant()});
            }),
            "Field 'V' (string) is unassigned in a row that is not a modified row");
  EXPECT_NE(ErrorOf([&] { p.AddInserted({Variant(), Variant("a")}); }), "");
  EXPECT_NE(ErrorOf([&] {
              p.AddModified({Variant(1), Variant()}, {Variant(), Variant("b")});
            }),
            "");
  // Stores two rows, the old values and then the new ones, so the new values are found in
  // Rows()[1].
  p.AddModified({Variant(1), Variant("a")}, {Variant(), Variant("b")});
  EXPECT_EQ(ErrorOf([&] { p.AddRow({Variant(1)}); }), "A row has 1 values for 2 fields");
  ASSERT_EQ(p.Rows().size(), 2u);
  EXPECT_TRUE(p.Rows()[1].values[0].IsEmpty());
}

TEST(DataPacketTest, ChangeRecordsKeepTheirOrder) {
  // The fixture makes three changes but holds four rows, because a modification takes an original
  // row and a modified one. Its record {kModified, 1, 2} names both by index.
  const DataPacket p = ItineraryDelta();
  ASSERT_EQ(p.Rows().size(), 4u);
  EXPECT_EQ(p.Rows()[0].state, RowState::kInserted);
  EXPECT_EQ(p.Rows()[1].state, RowState::kOriginal);
  EXPECT_EQ(p.Rows()[2].state, RowState::kModified);
  EXPECT_EQ(p.Rows()[3].state, RowState::kDeleted);
  const std::vector<ChangeRecord> expected = {
      {ChangeKind::kInserted, kNoRow, 0},
      {ChangeKind::kModified, 1, 2},
      {ChangeKind::kDeleted, 3, kNoRow},
  };
  EXPECT_EQ(p.Changes(), expected);
  // The broker's update kinds.
  EXPECT_EQ(static_cast<int>(ChangeKind::kModified), 0);
  EXPECT_EQ(static_cast<int>(ChangeKind::kInserted), 1);
  EXPECT_EQ(static_cast<int>(ChangeKind::kDeleted), 2);
}

TEST(DataPacketTest, InconsistentChangeLogsAreRefused) {
  // The value only tells the rows apart; the checks below depend on the state.
  const auto row = [](RowState s, int k) { return PacketRow{s, {Variant(k)}}; };
  const std::vector<PacketRow> rows = {row(RowState::kOriginal, 1), row(RowState::kModified, 2),
                                       row(RowState::kInserted, 3), row(RowState::kUnchanged, 4)};
  using K = ChangeKind;
  // In the first log nothing names the inserted row at index 2, reported as row 3. In the third
  // the two indexes are swapped, so the old row is index 1, which is a modified row and not an
  // original one. The sixth deletes index 3, which is an unchanged row.
  const struct {
    std::vector<ChangeRecord> log;
    const char* message;
  } cases[] = {
      {{{K::kModified, 0, 1}}, "Row 3 is a changed row that no change record names"},
      {{{K::kModified, 0, 1}, {K::kInserted, kNoRow, 2}, {K::kInserted, kNoRow, 2}},
       "Change record 3 names row 3, which another change record names already"},
      {{{K::kModified, 1, 0}, {K::kInserted, kNoRow, 2}},
       "Change record 1 names row 2, which is not a row of the state it needs"},
      {{{K::kModified, 0, 1}, {K::kInserted, kNoRow, 9}},
       "Change record 2 names a row that does not exist"},
      {{{K::kModified, 0, 1}, {K::kInserted, 3, 2}},
       "Change record 2 is an insertion with old values"},
      {{{K::kModified, 0, 1}, {K::kDeleted, 3, kNoRow}, {K::kInserted, kNoRow, 2}},
       "Change record 2 names row 4, which is not a row of the state it needs"},
      {{{K::kModified, 0, 1}, {K::kInserted, kNoRow, 2}}, ""},
  };
  for (const auto& c : cases) {
    DataPacket p;
    p.AddField(Field("K", T::kInt32));
    EXPECT_EQ(ErrorOf([&] { p.SetRows(rows, c.log); }), c.message);
    // SetRows takes the rows and the log together or not at all: after a refusal the packet is
    // still empty.
    EXPECT_EQ(p.Rows().empty(), *c.message != '\0');
  }
  DataPacket bad_state;
  bad_state.AddField(Field("K", T::kInt32));
  // The cast makes a value that matches no row state. It has to be refused even though the log is
  // empty.
  EXPECT_EQ(ErrorOf([&] { bad_state.SetRows({row(static_cast<RowState>(3), 1)}, {}); }),
            "Row 1 has an unknown state 3");
}

TEST(DataPacketTest, ADeltaHoldsChangedRowsOnly) {
  DataPacket p;
  p.AddField(Field("K", T::kInt32));
  p.AddRow({Variant(1)});
  // The rule is checked from both sides: here the flag is set on a packet that already holds an
  // unchanged row, further down such a row is added to a packet that is a delta already.
  EXPECT_EQ(ErrorOf([&] { p.SetDelta(true); }), "A delta holds changed rows only");
  EXPECT_FALSE(p.IsDelta());
  DataPacket d = ItineraryDelta();
  EXPECT_EQ(ErrorOf([&] {
              d.AddRow({Variant("1"), Variant("2"), Variant("3"), Variant(4)});
            }),
            "A delta holds changed rows only");
}

TEST(DataPacketTest, ParametersAreNamedOnce) {
  DataPacket p;
  p.AddParam("ORIGEM", "x");
  EXPECT_EQ(ErrorOf([&] { p.AddParam("origem", "y"); }), "Duplicate packet parameter 'origem'");
  // The packet keeps its LCID apart from the parameters, so the name is reserved, in lower case
  // too. Accepting it would give the packet two places for one setting.
  EXPECT_EQ(ErrorOf([&] { p.AddParam("lcid", "1033"); }),
            "The packet parameter lcid is held by the packet itself");
  EXPECT_EQ(ErrorOf([&] { p.AddParam("", "1"); }), "A packet parameter has no name");
  EXPECT_EQ(p.Params().size(), 1u);
}

TEST(DataPacketTest, TravelsInAVariant) {
  const DataPacket original = ItineraryDelta();
  const Variant v = PacketToVariant(original);
  EXPECT_EQ(v.Kind(), base::VariantKind::kDataPacket);
  const Variant copy = v;  // NOLINT(performance-unnecessary-copy-initialization): shared
  // Equal addresses prove that copying a variant shares the packet and does not duplicate it.
  EXPECT_EQ(&PacketFromVariant(copy), &PacketFromVariant(v));
  EXPECT_EQ(PacketFromVariant(v), original);
  // A string, an unassigned variant and a null are refused alike; none of them is read as an empty
  // packet.
  for (const Variant& other : {Variant("Erro nativo"), Variant(), Variant::Null()}) {
    EXPECT_EQ(ErrorOf([&] { PacketFromVariant(other); }), "Invalid data packet");
  }
}

}  // namespace
}  // namespace platform::broker
