// Both encodings carry every packet back unchanged, except where the XML format has no way
// to say something (listed in FORMAT.md), which the tests below pin.
#include <gtest/gtest.h>

#include "packet_fixtures.h"
#include "platform/broker/packet/packet_json.h"
#include "platform/broker/packet/packet_xml.h"

namespace platform::broker {
namespace {

using namespace testing;

TEST(PacketRoundTripTest, JsonCarriesEveryType) {
  // Goes through the JSON text and the JSON value separately. Encoding the decoded packet again
  // must also give the same text.
  const DataPacket p = EveryTypePacket();
  const std::string json = DataPacketToJson(p);
  EXPECT_EQ(DataPacketFromJson(json), p);
  EXPECT_EQ(DataPacketFromJsonValue(DataPacketToJsonValue(p)), p);
  EXPECT_EQ(DataPacketToJson(DataPacketFromJson(json)), json);
}

TEST(PacketRoundTripTest, XmlCarriesEveryType) {
  // Uses kBytes because kVarBytes would come back as another type, which the next test pins.
  const DataPacket p = EveryTypePacket(T::kBytes);
  const std::string xml = DataPacketToXml(p);
  EXPECT_EQ(DataPacketFromXml(xml), p);
  EXPECT_EQ(DataPacketToXml(DataPacketFromXml(xml)), xml);
}

TEST(PacketRoundTripTest, XmlHasNoSpellingOfVarBytes) {
  const DataPacket back = DataPacketFromXml(DataPacketToXml(EveryTypePacket(T::kVarBytes)));
  // 19 is the position of the byte field in the fixture and moves if fields are put before it. The
  // type changes, but the size stays 16 and the three bytes come back without padding.
  EXPECT_EQ(back.Fields()[19].type, T::kBytes);
  EXPECT_EQ(back.Fields()[19].size, 16);
  EXPECT_EQ(back.Rows()[0].values[19], Variant(Bytes{9, 8, 7}));
}

TEST(PacketRoundTripTest, DeltaThroughBothEncodings) {
  const DataPacket delta = ItineraryDelta();
  EXPECT_EQ(DataPacketFromJson(DataPacketToJson(delta)), delta);
  EXPECT_EQ(DataPacketFromXml(DataPacketToXml(delta)), delta);
  const DataPacket back = DataPacketFromXml(DataPacketToXml(delta));
  EXPECT_TRUE(back.IsDelta());
  // Index 2 is the new row of the modification, behind the inserted row and the original one.
  EXPECT_TRUE(back.Rows()[2].values[0].IsEmpty());  // unchanged: unassigned, reads as null
}

// A data packet whose client edits are not merged: unchanged rows among the changed ones,
// and a change log in another order than the rows.
TEST(PacketRoundTripTest, DataWithChangeLogThroughBothEncodings) {
  DataPacket p;
  p.SetFields({Field("K", T::kInt32), Field("V", T::kString, 10)});
  std::vector<PacketRow> rows = {
      {RowState::kOriginal, {Variant(1), Variant("v1")}},
      {RowState::kModified, {Variant(), Variant("changed")}},
      {RowState::kDeleted, {Variant(2), Variant("v2")}},
      {RowState::kUnchanged, {Variant(3), Variant("v3")}},
      {RowState::kInserted, {Variant(4), Variant::Null()}},
  };
  // The insertion comes first although its row is last. A reader that rebuilt the log from the
  // rows would give modified, deleted, inserted and fail. Index 3 is unchanged, so no record names
  // it.
  p.SetRows(rows, {{ChangeKind::kInserted, kNoRow, 4},
                   {ChangeKind::kDeleted, 2, kNoRow},
                   {ChangeKind::kModified, 0, 1}});
  EXPECT_EQ(DataPacketFromJson(DataPacketToJson(p)), p);
  EXPECT_EQ(DataPacketFromXml(DataPacketToXml(p)), p);
}

TEST(PacketRoundTripTest, XmlCannotTellANewNullFromAnUnchangedColumn) {
  DataPacket delta;
  delta.SetFields({Field("K", T::kInt32), Field("V", T::kString, 10)});
  delta.SetDelta(true);
  // Sets V to null and leaves K unchanged. XML writes neither as an attribute, so both read back
  // as unassigned; JSON keeps them apart.
  delta.AddModified({Variant(1), Variant("a")}, {Variant(), Variant::Null()});
  EXPECT_EQ(DataPacketFromJson(DataPacketToJson(delta)), delta);
  const DataPacket back = DataPacketFromXml(DataPacketToXml(delta));
  EXPECT_TRUE(back.Rows()[1].values[1].IsEmpty());
}

TEST(PacketRoundTripTest, EmptyPacketKeepsItsFields) {
  DataPacket p;
  p.SetFields({Field("DISTANCIA", T::kString, 10), Field("TEMPO", T::kString, 10)});
  // Equality covers the fields and rows already; the explicit counts show that an empty packet is
  // not merely equal to another one that lost its fields.
  for (const DataPacket& back :
       {DataPacketFromJson(DataPacketToJson(p)), DataPacketFromXml(DataPacketToXml(p))}) {
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.Fields().size(), 2u);
    EXPECT_TRUE(back.Rows().empty());
  }
}

}  // namespace
}  // namespace platform::broker
