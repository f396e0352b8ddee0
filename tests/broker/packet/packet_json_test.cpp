// The JSON encoding as text: the layout JSON.md shows.
#include "platform/broker/packet/packet_json.h"

#include <gtest/gtest.h>

#include "packet_fixtures.h"

namespace platform::broker {
namespace {

using namespace testing;

TEST(PacketJsonTest, WritesTheDocumentedLayout) {
  // A modified row lists just its changed columns by name, so the two unassigned ones are missing,
  // while the other states list values by position. The change log counts rows from 0, so the
  // modification joins rows 1 and 2. The Windows-1252 byte 0x80 is written as the three UTF-8
  // bytes of the euro sign; they stand in an ordinary literal because a raw string does not
  // process escapes.
  EXPECT_EQ(DataPacketToJson(ItineraryDelta()),
            R"({"format":"datapacket","version":1,"delta":true,"fields":[)"
            R"({"name":"CDFILIAL","type":"string","size":4},)"
            R"({"name":"NRGRADEDISTR","type":"string","size":10},)"
            R"({"name":"DSITINERAGRADE","type":"memo"},)"
            R"({"name":"NRORDENTREGRADE","type":"int32"}],"rows":[)"
            R"({"state":"inserted","values":["0001","10","novo",3]},)"
            R"({"state":"original","values":["0001","10","antigo",1]},)"
            R"({"state":"modified","values":{"DSITINERAGRADE":"mudado )"
            "\xE2\x82\xAC"
            R"(","NRORDENTREGRADE":2}},)"
            R"({"state":"deleted","values":["0002","11",null,5]}],"changeLog":[)"
            R"({"kind":"inserted","new":0},{"kind":"modified","old":1,"new":2},)"
            R"({"kind":"deleted","old":3}]})");
  // Outside a delta the rows are bare arrays without a state, and the delta and changeLog members
  // are left out.
  DataPacket result;
  result.SetFields({Field("DISTANCIA", T::kString, 10), Field("TEMPO", T::kString, 10)});
  result.SetLcid(1046);
  result.AddRow({Variant("120 km"), Variant("02:30")});
  result.AddRow({Variant::Null(), Variant::Null()});
  EXPECT_EQ(DataPacketToJson(result), R"({"format":"datapacket","version":1,"lcid":1046,"fields":[)"
                                      R"({"name":"DISTANCIA","type":"string","size":10},)"
                                      R"({"name":"TEMPO","type":"string","size":10}],)"
                                      R"("rows":[["120 km","02:30"],[null,null]]})");
}

TEST(PacketJsonTest, ReadsWhatOtherJsonWritersProduce) {
  // Whitespace, an integer for a float, members in another order, a modified row's column
  // named in other letter case and set to null.
  const DataPacket p = DataPacketFromJson(R"(
    { "rows": [ {"values": [1, 5], "state": "original"},
                {"state": "modified", "values": {"vrpeso": null}} ],
      "fields": [ {"type": "int32", "name": "K"}, {"type": "float", "name": "VRPESO"} ],
      "changeLog": [ {"new": 1, "old": 0, "kind": "modified"} ],
      "version": 1, "format": "datapacket" })");
  // The JSON integer 5 has to arrive as the double 5.0 because the field's type decides the kind.
  EXPECT_EQ(p.Rows()[0].values[1], Variant(5.0));
  // K is not named in the modified row, so it reads as empty (unchanged), whereas the explicit
  // null for VRPESO reads as null.
  EXPECT_TRUE(p.Rows()[1].values[0].IsEmpty());
  EXPECT_TRUE(p.Rows()[1].values[1].IsNull());
}

}  // namespace
}  // namespace platform::broker
