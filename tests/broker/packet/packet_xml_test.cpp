// The XML encoding as text: what the writer puts down, and the other writers' spellings the
// reader takes.
#include "platform/broker/packet/packet_xml.h"

#include <gtest/gtest.h>

#include "packet_fixtures.h"
#include "platform/base/errors.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using namespace testing;

// The first line the writer is expected to put down, and the default for the documents that Doc
// builds.
constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// A document around the given FIELDS content, PARAMS attributes and ROWDATA content.
std::string Doc(const std::string& fields, const std::string& params, const std::string& rows,
                const std::string& declaration = kDeclaration) {
  // The parts are joined as they are, without escaping. The params text has to begin with a blank
  // because it follows the element name directly, as in ' LCID="1046"'.
  return declaration + "\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS><PARAMS" + params + "/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

TEST(PacketXmlTest, WritesTheClassicSpelling) {
  DataPacket p;
  // The optional attributes are spread over three fields, so that the expected text shows each of
  // them once, and also shows that flags which are off are not written.
  PacketField code = Field("CDFILIAL", T::kString, 4);
  code.required = true;
  PacketField freight = Field("VRFRETE", T::kBcd, 10);
  freight.decimals = 2;
  freight.read_only = true;
  PacketField notes = Field("DSOBS", T::kMemo);
  notes.hidden = true;
  p.SetFields({code, Field("NRGRADEDISTR", T::kInt32), Field("DTHRENTGRADE", T::kDateTime),
               Field("IDATIVO", T::kBoolean), freight, notes, Field("FOTO", T::kBlob),
               Field("VRPESO", T::kCurrency), Field("DTDIA", T::kDate), Field("HRDIA", T::kTime)});
  p.SetLcid(1046);
  // Each value has one spelling to prove. The line break must become character references, since
  // an XML reader turns raw ones in an attribute into blanks. The bytes E9 and 80 become UTF-8.
  // 1234.5 is not padded to the two decimals of its field.
  p.AddRow({Variant("0001"), Variant(12), DateTime(2024, 2, 29, 13, 14, 15, 678), Variant(true),
            Variant(1234.5), Variant("linha 1\r\nlinha \"2\" & <3> \xE9\x80"),
            Variant(Bytes{0, 1, 254, 255}), Variant(0.25), Date(2024, 3, 1), Time(8, 0, 1, 2)});
  // A null has no attribute at all, while the empty string in DSOBS is written as an empty
  // attribute. That is how a reader tells them apart.
  p.AddRow({Variant("0002"), Variant::Null(), Variant::Null(), Variant(false), Variant::Null(),
            Variant(""), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()});
  // The whole text is compared, so the order of the attributes is pinned too. In FOTO the bytes 0,
  // 1, 254 and 255 split into 0, 0, 7, 62, 63 and 48, which gives "AAH+/w==".
  EXPECT_EQ(
      DataPacketToXml(p),
      std::string(kDeclaration) + "\n" +
          R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
          R"(<FIELD attrname="CDFILIAL" fieldtype="string" WIDTH="4" required="true"/>)"
          R"(<FIELD attrname="NRGRADEDISTR" fieldtype="i4"/>)"
          R"(<FIELD attrname="DTHRENTGRADE" fieldtype="dateTime"/>)"
          R"(<FIELD attrname="IDATIVO" fieldtype="boolean"/>)"
          R"(<FIELD attrname="VRFRETE" fieldtype="fixed" WIDTH="10" DECIMALS="2" readonly="true"/>)"
          R"(<FIELD attrname="DSOBS" fieldtype="bin.hex" SUBTYPE="Text" hidden="true"/>)"
          R"(<FIELD attrname="FOTO" fieldtype="bin.hex" SUBTYPE="Binary"/>)"
          R"(<FIELD attrname="VRPESO" fieldtype="r8" SUBTYPE="Money"/>)"
          R"(<FIELD attrname="DTDIA" fieldtype="date"/>)"
          R"(<FIELD attrname="HRDIA" fieldtype="time"/>)"
          R"(</FIELDS><PARAMS LCID="1046"/></METADATA><ROWDATA>)"
          R"(<ROW CDFILIAL="0001" NRGRADEDISTR="12" DTHRENTGRADE="20240229T13:14:15678" )"
          R"(IDATIVO="TRUE" VRFRETE="1234.5" )"
          "DSOBS=\"linha 1&#13;&#10;linha &quot;2&quot; &amp; &lt;3&gt; \xC3\xA9\xE2\x82\xAC\" "
          R"(FOTO="AAH+/w==" VRPESO="0.25" DTDIA="20240301" HRDIA="08:00:01002"/>)"
          R"(<ROW CDFILIAL="0002" IDATIVO="FALSE" DSOBS=""/>)"
          "</ROWDATA></DATAPACKET>\n");
}

TEST(PacketXmlTest, WritesADeltaWithItsChangeLog) {
  // The log is a run of triples: row, base row and state, with rows counted from 1 and 0 for none.
  // "1 0 4" is the insertion, "3 2 8" says that row 3 modifies row 2, and "4 4 2" is a deletion
  // that names itself as its base.
  const std::string xml = DataPacketToXml(ItineraryDelta());
  EXPECT_NE(xml.find(R"(<PARAMS CHANGE_LOG="1 0 4 3 2 8 4 4 2" DATASET_DELTA="1"/>)"),
            std::string::npos);
  // A modified row carries only its assigned columns, so the changed column follows RowState
  // directly.
  EXPECT_NE(xml.find(R"(<ROW RowState="8" DSITINERAGRADE="mudado )"), std::string::npos);
  // A deleted row keeps its old values, key columns included.
  EXPECT_NE(
      xml.find(R"(<ROW RowState="2" CDFILIAL="0002" NRGRADEDISTR="11" NRORDENTREGRADE="5"/>)"),
      std::string::npos);
}

TEST(PacketXmlTest, ReadsTheTextEncodingItIsGiven) {
  const std::string fields = R"(<FIELD attrname="S" fieldtype="string" WIDTH="20"/>)";
  // 0x80 cannot begin a UTF-8 sequence, so without a declaration these two bytes cannot be
  // mistaken for UTF-8.
  const std::string euro_e = "\x80\xE9";  // € é in Windows-1252
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"UTF-8, declared", Doc(fields, "", "<ROW S=\"\xE2\x82\xAC\xC3\xA9\"/>")},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF" + Doc(fields, "", "<ROW S=\"\xE2\x82\xAC\xC3\xA9\"/>")},
      {"undeclared Windows-1252, as the classic writers leave it",
       Doc(fields, "", "<ROW S=\"" + euro_e + "\"/>", R"(<?xml version="1.0" standalone="yes"?>)")},
      {"undeclared UTF-8", Doc(fields, "", "<ROW S=\"\xE2\x82\xAC\xC3\xA9\"/>", "")},
      {"declared Windows-1252", Doc(fields, "", "<ROW S=\"" + euro_e + "\"/>",
                                    R"(<?xml version="1.0" encoding="windows-1252"?>)")},
      {"character references", Doc(fields, "", R"(<ROW S="&#8364;&#xE9;"/>)")},
  };
  // Whatever the encoding of the document, the packet has to hold the same two Windows-1252 bytes.
  for (const auto& c : cases) {
    const DataPacket p = DataPacketFromXml(c.xml);
    ASSERT_EQ(p.Rows().size(), 1u) << c.what;
    EXPECT_EQ(p.Rows()[0].values[0], Variant(euro_e)) << c.what;
  }
  // A character Windows-1252 lacks arrives as '?'.
  EXPECT_EQ(DataPacketFromXml(Doc(fields, "", R"(<ROW S="&#x4E2D;"/>)")).Rows()[0].values[0],
            Variant("?"));
}

TEST(PacketXmlTest, ReadsOtherWritersSpellings) {
  // Lower-case attribute names and type names, "True", fieldname, AUTOINCVALUE and a WIDTH
  // on a blob, as fcl-db writes them; a bin.hex without WIDTH or SUBTYPE is a blob.
  const std::string xml =
      Doc(R"(<FIELD width="10" attrname="S" fieldname="S" fieldtype="string"/>)"
          R"(<FIELD attrname="DT" fieldname="DT" fieldtype="datetime"/>)"
          R"(<FIELD subtype="Money" attrname="C" fieldtype="r8"/>)"
          R"(<FIELD attrname="B" fieldtype="boolean" REQUIRED="TRUE"/>)"
          R"(<FIELD attrname="BL" fieldtype="bin.hex" SUBTYPE="binary" WIDTH="1"/>)"
          R"(<FIELD attrname="RAW" fieldtype="bin.hex"/>)",
          R"( AUTOINCVALUE="3")",
          R"(<ROW B="True" S="x" DT="20240229T00:00:00000" C="1.5" BL="AA==" RAW="/w=="/>)");
  const DataPacket p = DataPacketFromXml(xml);
  // The fields follow the order of the FIELD elements. The WIDTH on BL is dropped, since a blob
  // has no size, and the repeated fieldname leaves no trace.
  const std::vector<PacketField> expected_fields = {Field("S", T::kString, 10),
                                                    Field("DT", T::kDateTime),
                                                    Field("C", T::kCurrency),
                                                    [] {
                                                      // The Field helper is not given the required flag,
                                                      // so it is set on a local copy.
                                                      PacketField b = Field("B", T::kBoolean);
                                                      b.required = true;
                                                      return b;
                                                    }(),
                                                    Field("BL", T::kBlob),
                                                    Field("RAW", T::kBlob)};
  EXPECT_EQ(p.Fields(), expected_fields);
  // The row lists B first, so values have to be matched to fields by name and not by position. A
  // dateTime at midnight equals the plain date.
  EXPECT_EQ(p.Rows()[0].values,
            (PacketValues{Variant("x"), Date(2024, 2, 29), Variant(1.5), Variant(true),
                          Variant(Bytes{0}), Variant(Bytes{255})}));
  ASSERT_EQ(p.Params().size(), 1u);
  // A PARAMS attribute without a meaning of its own to the packet is kept as a parameter, name and
  // text unchanged.
  EXPECT_EQ(p.Params()[0], (PacketParam{"AUTOINCVALUE", "3"}));
}

TEST(PacketXmlTest, ReadsChangeLogsOfEitherForm) {
  const std::string fields = R"(<FIELD attrname="K" fieldtype="i4"/>)";
  // The states are 1 for original, 8 for modified, 2 for deleted and 4 for inserted.
  const std::string rows = R"(<ROW RowState="1" K="1"/><ROW RowState="8" K="2"/>)"
                           R"(<ROW RowState="2" K="3"/><ROW RowState="4" K="4"/>)";
  // The triple "2 1 8" becomes {kModified, 0, 1}: row 2 and its base 1, each less one. A base of 0
  // becomes kNoRow.
  const std::vector<ChangeRecord> in_row_order = {{ChangeKind::kModified, 0, 1},
                                                  {ChangeKind::kDeleted, 2, kNoRow},
                                                  {ChangeKind::kInserted, kNoRow, 3}};
  // A deletion names itself or no row as its base; without a CHANGE_LOG the records follow
  // the rows.
  EXPECT_EQ(DataPacketFromXml(Doc(fields, R"( CHANGE_LOG="2 1 8 3 3 2 4 0 4")", rows)).Changes(),
            in_row_order);
  // The deletion has 0 as its base here, where the log before it repeats row 3.
  EXPECT_EQ(DataPacketFromXml(Doc(fields, R"( CHANGE_LOG="2 1 8 3 0 2 4 0 4")", rows)).Changes(),
            in_row_order);
  // The same records are rebuilt from the row states alone, pairing the original row with the
  // modified row after it.
  EXPECT_EQ(DataPacketFromXml(Doc(fields, "", rows)).Changes(), in_row_order);
  // A given log wins over the order of the rows: the reversed triples stay reversed.
  EXPECT_EQ(DataPacketFromXml(Doc(fields, R"( CHANGE_LOG="4 0 4 3 3 2 2 1 8")", rows)).Changes(),
            (std::vector<ChangeRecord>{in_row_order[2], in_row_order[1], in_row_order[0]}));
}

TEST(PacketXmlTest, EntitiesAreNotExpanded) {
  // If the entities were expanded, S would hold 8 times 10 characters. The reference stays as the
  // three characters it is written with.
  const std::string xml =
      std::string(kDeclaration) +
      R"(<!DOCTYPE DATAPACKET [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)" +
      R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="S" fieldtype="string" )"
      R"(WIDTH="10"/></FIELDS></METADATA><ROWDATA><ROW S="&b;"/></ROWDATA></DATAPACKET>)";
  EXPECT_EQ(DataPacketFromXml(xml).Rows()[0].values[0], Variant("&b;"));
}

TEST(PacketXmlTest, RefusesWhatXmlCannotCarry) {
  // Building the packet has to succeed, since the model itself accepts these names and values. The
  // refusal belongs to the XML writer alone.
  const auto packet_with = [](PacketField field, Variant value) {
    DataPacket p;
    p.AddField(std::move(field));
    p.AddRow({std::move(value)});
    return p;
  };
  DataPacket param;
  param.AddParam("MY PARAM", "1");
  DataPacket control_param;
  // 0x1B is a control character that XML 1.0 does not allow, not even as a character reference.
  control_param.AddParam("ORIGEM", "a\x1Bz");
  // The names fail for different reasons: a blank inside, a digit at the start, and RowState,
  // which would clash with the attribute that holds the state of a row.
  const struct {
    DataPacket packet;
    const char* message;
  } cases[] = {
      {packet_with(Field("VALOR TOTAL", T::kFloat), Variant(1.0)),
       "The field name 'VALOR TOTAL' cannot be written as an XML name"},
      {packet_with(Field("1A", T::kFloat), Variant(1.0)),
       "The field name '1A' cannot be written as an XML name"},
      {packet_with(Field("RowState", T::kInt32), Variant(1)),
       "A field named RowState cannot be written as XML"},
      {packet_with(Field("S", T::kString, 5), Variant("a\x01z")),
       "Field 'S' holds a control character that XML cannot carry"},
      {param, "The parameter name 'MY PARAM' cannot be written as an XML name"},
      {control_param, "The parameter 'ORIGEM' holds a control character that XML cannot carry"},
  };
  for (const auto& c : cases) {
    try {
      DataPacketToXml(c.packet);
      // Reached only when the writer accepts the packet. Without it a missing refusal would pass
      // unnoticed.
      ADD_FAILURE() << c.message;
    } catch (const EDataPacketError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Accented letters are name characters.
  EXPECT_NO_THROW(DataPacketToXml(packet_with(Field("DESCRI\xC7\xC3O", T::kInt32), Variant(1))));
}

}  // namespace
}  // namespace platform::broker
