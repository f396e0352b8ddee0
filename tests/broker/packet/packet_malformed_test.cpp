// Inputs both readers must refuse with an EDataPacketError that says what is wrong, leaving
// the packet the caller assigns the result to as it was.
#include <gtest/gtest.h>

#include "packet_fixtures.h"
#include "platform/base/errors.h"
#include "platform/broker/packet/packet_json.h"
#include "platform/broker/packet/packet_xml.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using namespace testing;

// One refused document. Cases that need no special limit leave out the third member and run with
// the default limits.
struct BadInput {
  std::string text;
  std::string message;  // a part of the expected message
  PacketLimits limits = {};
};

// Read is a callable taking the text and the limits and returning a DataPacket, so one loop serves
// both formats. Only EDataPacketError is caught; an exception of another type leaves the loop and
// fails the test, with the remaining cases not run.
template <typename Read>
void ExpectRefused(const std::vector<BadInput>& cases, Read read) {
  for (const BadInput& c : cases) {
    // Each case starts from a fresh packet that already has content, so that losing or partly
    // replacing it would be visible in the comparison at the end.
    DataPacket target = ItineraryDelta();
    try {
      // The assignment happens only once read has returned, so a throwing reader must leave target
      // alone.
      target = read(c.text, c.limits);
      // This failure does not end the test, so the remaining cases still run and one pass reports
      // all the wrongly accepted inputs.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EDataPacketError& e) {
      // Matching a part of the message lets a case leave out a prefix such as "Row 1: Field 'X': "
      // and check only the reason.
      EXPECT_NE(e.Message().find(c.message), std::string::npos)
          << "expected: " << c.message << "\n     got: " << e.Message() << "\n   input: " << c.text;
    }
    EXPECT_EQ(target, ItineraryDelta()) << c.text;
  }
}

// Wraps the three fragments in a well-formed packet without escaping them. The params text is
// pasted directly behind the element name, so it must be empty or start with a blank, as in '
// LCID="pt-BR"'. A CHANGE_LOG passed this way counts rows from 1: with one row present, "1 0 4"
// finds it and "2 0 4" names a row that does not exist.
std::string Xml(const std::string& fields, const std::string& params, const std::string& rows) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><DATAPACKET Version="2.0">)"
         "<METADATA><FIELDS>" +
         fields + "</FIELDS><PARAMS" + params + "/></METADATA><ROWDATA>" + rows +
         "</ROWDATA></DATAPACKET>";
}

// A pointer, not a std::string, so the cases convert it before joining it to another literal with
// +, which does not work on two pointers.
constexpr const char* kIntField = R"(<FIELD attrname="K" fieldtype="i4"/>)";

// Builds a packet with one field X and one row, which is why the expected messages speak of row 1
// and field 'X'. The value lands inside a double-quoted attribute, so it must not contain a quote,
// '<' or '&' of its own, or the XML parser would refuse the text before the value is looked at.
std::string XmlValue(const std::string& field_attributes, const std::string& value) {
  return Xml(R"(<FIELD attrname="X" )" + field_attributes + "/>", "",
             R"(<ROW X=")" + value + R"("/>)");
}

// The cases go from the document as a whole to field definitions, values, row structure, the
// change log and finally the limits. Each one is meant to have a single defect, so that the
// expected message can come only from that defect; a new case should keep the rest of its input
// valid.
TEST(PacketMalformedTest, XmlInputs) {
  // Serves as a good document to damage. Cutting 14 characters is enough to break the closing tag
  // </DATAPACKET>, which has 13. Uncut, it is refused only because it is longer than the 100 bytes
  // of the first limit below.
  const std::string valid = DataPacketToXml(ItineraryDelta());
  PacketLimits tiny;
  tiny.max_input_bytes = 100;
  // Used for three plain rows, and for two rows that each hold one inner row. The second input has
  // only two outer rows, so it is refused only if inner rows count too: 2 + 2 = 4.
  PacketLimits two_rows;
  two_rows.max_rows = 2;
  // The field A and its child K make two fields, so this limit checks that children are counted
  // along with their parent.
  PacketLimits one_field;
  one_field.max_fields = 1;
  // Depth 0 allows top-level fields only, so the child list of A is already one level too deep.
  PacketLimits flat;
  flat.max_depth = 0;
  // Both inputs for this limit hold four bytes, one too many: "abcd" directly, and "AAAAAA==" once
  // decoded, since eight Base64 characters with two of padding give 6 - 2 = 4. The string field is
  // 9 wide, so the limit and not the width has to refuse the text.
  PacketLimits short_values;
  short_values.max_value_bytes = 3;
  // A field with one child K, reused for cases about inner rows. Its value has to be an element
  // holding exactly one ROW, so an attribute, two rows or a RowState on the inner row are separate
  // errors.
  const std::string adt = R"(<FIELD attrname="A" fieldtype="ADT"><FIELDS>)" +
                          std::string(kIntField) + "</FIELDS></FIELD>";
  // The UTF-16 case passes its length of 6 explicitly, because a string built from the literal
  // alone would stop at the first zero byte. Numeric cases sit just outside a range or format:
  // 40000 is above the int16 maximum of 32767, 9223372036854775808 is one more than the largest
  // int64, and 1,5 uses a decimal comma. The date 20240230 has the right shape but names a 30
  // February, so checking the layout alone would let it through.
  ExpectRefused(
      {
          {"", "Malformed XML data packet: No document element found at offset 0"},
          {valid.substr(0, valid.size() / 2), "Malformed XML data packet"},
          {valid.substr(0, valid.size() - 14), "Malformed XML data packet"},
          {"<DATAPACKET><METADATA>", "Malformed XML data packet"},
          {"<FOO/>", "The XML document is not a data packet (its root is <FOO>)"},
          {"<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>",
           "The XML data packet has no METADATA element"},
          {"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>", "has no FIELDS element"},
          {"<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>", "has no ROWDATA element"},
          {R"(<?xml version="1.0" encoding="Shift_JIS"?><DATAPACKET/>)",
           "XML data packet in an unsupported encoding 'Shift_JIS'"},
          {std::string("\xFF\xFE<\0D\0", 6), "XML data packets in UTF-16 are not supported"},
          {Xml(R"(<FIELD fieldtype="i4"/>)", "", ""), "A field has no attrname"},
          {Xml(R"(<FIELD attrname="K"/>)", "", ""), "Field 'K' has no fieldtype"},
          {Xml(R"(<FIELD attrname="K" fieldtype="i3"/>)", "", ""),
           "Field 'K' has an unknown field type 'i3'"},
          {Xml(R"(<FIELD attrname="K" fieldtype="bin.hex" SUBTYPE="Ole"/>)", "", ""),
           "Field 'K' has an unknown field type 'bin.hex' with SUBTYPE 'Ole'"},
          {Xml(R"(<FIELD attrname="S" fieldtype="string"/>)", "", ""), "Field 'S' has no WIDTH"},
          {Xml(R"(<FIELD attrname="S" fieldtype="string" WIDTH="ten"/>)", "", ""),
           "Field 'S' has WIDTH='ten', which is not a valid size"},
          {Xml(R"(<FIELD attrname="S" fieldtype="string" WIDTH="0"/>)", "", ""),
           "Field 'S' (string) has size 0"},
          {Xml(R"(<FIELD attrname="S" fieldtype="fixed" WIDTH="4" DECIMALS="6"/>)", "", ""),
           "Field 'S' (bcd) has 6 decimals for precision 4"},
          {Xml(R"(<FIELD attrname="S" fieldtype="string" WIDTH="4" required="yes"/>)", "", ""),
           "Field 'S' has required='yes', which is neither true nor false"},
          {Xml(std::string(kIntField) + R"(<FIELD attrname="k" fieldtype="r8"/>)", "", ""),
           "Duplicate field name 'k'"},
          {Xml(std::string(kIntField) + "<INDEX/>", "", ""),
           "Unexpected element <INDEX> among the fields"},
          {Xml(R"(<FIELD attrname="A" fieldtype="ADT"/>)", "", ""),
           "Field 'A' has no child FIELDS"},
          {XmlValue(R"(fieldtype="i4")", "12x"), "Row 1: Field 'X': '12x' is not a valid integer"},
          {XmlValue(R"(fieldtype="i4")", ""), "Row 1: Field 'X': '' is not a valid integer"},
          {XmlValue(R"(fieldtype="i2")", "40000"),
           "Row 1: Field 'X' (int16) cannot hold the value 40000"},
          {XmlValue(R"(fieldtype="i8")", "9223372036854775808"), "is not a valid integer"},
          {XmlValue(R"(fieldtype="boolean")", "yes"), "'yes' is not a valid Boolean"},
          {XmlValue(R"(fieldtype="r8")", "1,5"), "'1,5' is not a valid number"},
          {XmlValue(R"(fieldtype="r8")", "1e999"), "'1e999' is not a valid number"},
          {XmlValue(R"(fieldtype="date")", "2024-02-29"), "'2024-02-29' is not a valid date"},
          {XmlValue(R"(fieldtype="dateTime")", "20240230T00:00:00000"),
           "'20240230T00:00:00000' is not a valid dateTime"},
          {XmlValue(R"(fieldtype="time")", "25:00:00000"), "is not a valid time"},
          {XmlValue(R"(fieldtype="bin.hex" SUBTYPE="Binary")", "AB!="),
           "Field 'X': holds a value that is not valid Base64"},
          {Xml(kIntField, "", R"(<ROW K="1" Z="2"/>)"), "Row 1: The attribute 'Z' names no field"},
          {Xml(kIntField, "", R"(<ROW K="1"/><RECORD K="2"/>)"),
           "Row 2 is an unexpected element <RECORD>"},
          {Xml(kIntField, "", R"(<ROW><K>1</K></ROW>)"),
           "Row 1: Field 'K' needs an attribute, not an element"},
          {Xml(adt, "", R"(<ROW A="1"/>)"), "Field 'A' needs an element, not an attribute"},
          {Xml(adt, "", R"(<ROW><A><ROW K="1"/><ROW K="2"/></A></ROW>)"),
           "Row 1: Field 'A': holds 2 rows instead of one"},
          {Xml(adt, "", R"(<ROW><A><ROW RowState="4" K="1"/></A></ROW>)"),
           "holds a detail row with a RowState, which is not supported"},
          {Xml(kIntField, "", R"(<ROW RowState="3" K="1"/>)"),
           "Row 1: has the unsupported RowState '3'"},
          {Xml(kIntField, "", R"(<ROW RowState="8" K="1"/>)"),
           "Row 1 is a modified row without an original row before it"},
          {Xml(kIntField, R"( CHANGE_LOG="1 0")", R"(<ROW RowState="4" K="1"/>)"),
           "The CHANGE_LOG '1 0' is not made of triples"},
          {Xml(kIntField, R"( CHANGE_LOG="1 0 x")", R"(<ROW RowState="4" K="1"/>)"),
           "The CHANGE_LOG '1 0 x' is not a valid change log"},
          {Xml(kIntField, R"( CHANGE_LOG="2 0 4")", R"(<ROW RowState="4" K="1"/>)"),
           "A CHANGE_LOG entry names a row that does not exist"},
          {Xml(kIntField, R"( CHANGE_LOG="1 0 16")", R"(<ROW RowState="4" K="1"/>)"),
           "A CHANGE_LOG entry has the unknown state 16"},
          {Xml(kIntField, R"( CHANGE_LOG="1 0 4")", R"(<ROW RowState="2" K="1"/>)"),
           "Change record 1 names row 1, which is not a row of the state it needs"},
          {Xml(kIntField, R"( CHANGE_LOG="")", R"(<ROW RowState="4" K="1"/>)"),
           "Row 1 is a changed row that no change record names"},
          {Xml(kIntField, R"( DATASET_DELTA="1")", R"(<ROW K="1"/>)"),
           "A delta holds changed rows only"},
          {Xml(kIntField, R"( DATASET_DELTA="yes")", ""), "DATASET_DELTA='yes' is neither 0 nor 1"},
          {Xml(kIntField, R"( LCID="pt-BR")", ""), "LCID='pt-BR' is not a locale identifier"},
          {valid, "The data packet is larger than 100 bytes", tiny},
          {Xml(kIntField, "", R"(<ROW K="1"/><ROW K="2"/><ROW K="3"/>)"),
           "The data packet has more than 2 rows", two_rows},
          {Xml(adt, "", R"(<ROW><A><ROW K="1"/></A></ROW><ROW><A><ROW K="2"/></A></ROW>)"),
           "The data packet has more than 2 rows", two_rows},
          {Xml(adt, "", ""), "The data packet has more than 1 fields", one_field},
          {Xml(adt, "", ""), "Field 'A' nests fields deeper than 0 levels", flat},
          {XmlValue(R"(fieldtype="string" WIDTH="9")", "abcd"),
           "Field 'X': holds a value larger than 3 bytes", short_values},
          {XmlValue(R"(fieldtype="bin.hex" SUBTYPE="Binary")", "AAAAAA=="),
           "Field 'X': holds a value larger than 3 bytes", short_values},
      },
      [](const std::string& text, const PacketLimits& limits) {
        // Hands on the limits of each case; without them the limit cases at the end of the table
        // would be read with the defaults and accepted.
        return DataPacketFromXml(text, limits);
      });
}

// The format and version are fixed here, so cases about a wrong or absent header write out their
// whole document instead. The extra text goes behind the closing bracket of the rows and must
// begin with a comma, as in ',"delta":true'.
std::string Json(const std::string& fields, const std::string& rows,
                 const std::string& extra = "") {
  return R"({"format":"datapacket","version":1,"fields":[)" + fields + R"(],"rows":[)" + rows +
         "]" + extra + "}";
}

constexpr const char* kJsonInt = R"({"name":"K","type":"int32"})";

// The value is pasted as raw JSON, so a text value has to bring its own quotes. That is how the
// cases tell the string "12", refused for an int32, from the number 12.
std::string JsonValue(const std::string& type, const std::string& value) {
  // Only the string type gets a size, because a string field of size 0 is itself refused. Five
  // characters leave room for "abcd", so that case fails on the value limit and not on the field
  // size.
  return Json(
      R"({"name":"X","type":")" + type + R"(")" + (type == "string" ? R"(,"size":5)" : "") + "}",
      "[" + value + "]");
}

// Follows the same path as the XML cases but checks rules of this format: member names are fixed
// and case-sensitive ("Fields" is unknown), while field names that differ only in case are
// duplicates. Numbers must be JSON numbers and texts JSON strings, so neither is converted to the
// other.
TEST(PacketMalformedTest, JsonInputs) {
  // Dropping the last character removes the brace that closes the document, the smallest cut that
  // makes it malformed.
  const std::string valid = DataPacketToJson(ItineraryDelta());
  PacketLimits tiny;
  tiny.max_input_bytes = 100;
  // In the nested case one outer row holds two inner rows, which makes three, so the limit is
  // passed only when both levels are counted together.
  PacketLimits two_rows;
  two_rows.max_rows = 2;
  PacketLimits flat;
  flat.max_depth = 0;
  PacketLimits short_values;
  short_values.max_value_bytes = 3;
  // A dataset field whose inner rows have one column. In "[[[1.0,2.0]]]" the brackets are, from
  // outside in, the packet row, the value of D and one inner row, which has two values where one
  // is expected.
  const std::string nested =
      R"({"name":"D","type":"dataSet","fields":[{"name":"Q","type":"float"}]})";
  // These two rows are valid only together with a record that has old 0 and new 1. The change log
  // cases each break that in one way: swapping the two indexes, pointing new at 2 when only rows 0
  // and 1 exist, or giving an unknown kind.
  const std::string modified_pair =
      R"({"state":"original","values":[1]},{"state":"modified","values":{"K":2}})";
  // The number 1e999 fails here as malformed JSON, before a field is involved, while the XML
  // reader reports it as a bad value. The input of 100 opening and 100 closing brackets is
  // balanced, so its nesting depth is what gets it refused, and it runs with the default limits.
  ExpectRefused(
      {
          {"", "Malformed JSON data packet"},
          {valid.substr(0, valid.size() / 2), "Malformed JSON data packet"},
          {valid.substr(0, valid.size() - 1), "Malformed JSON data packet"},
          {"[]", "The JSON data packet is not an object"},
          {R"({"version":1,"fields":[],"rows":[]})", "The data packet has no member 'format'"},
          {R"({"format":"table","version":1,"fields":[],"rows":[]})",
           "The JSON document is not a data packet"},
          {R"({"format":"datapacket","version":2,"fields":[],"rows":[]})",
           "The data packet has the unsupported version 2"},
          {R"({"format":"datapacket","version":1,"rows":[]})",
           "The data packet has no member 'fields'"},
          {R"({"format":"datapacket","version":1,"fields":[]})",
           "The data packet has no member 'rows'"},
          {Json("", "", R"(,"Fields":[])"), "The data packet has an unknown member 'Fields'"},
          {Json(R"({"name":"K","type":"int24"})", ""),
           "Field 'K' has an unknown field type \"int24\""},
          {Json(R"({"name":"K"})", ""), "Field 'K' has no member 'type'"},
          {Json(R"({"type":"int32"})", ""), "A field definition has no member 'name'"},
          {Json(R"({"name":"S","type":"string","size":"4"})", ""),
           "Field 'S' has the size \"4\" is not a valid number"},
          {Json(R"({"name":"S","type":"string","width":4})", ""),
           "Field 'S' has an unknown member 'width'"},
          {Json(R"({"name":"S","type":"string"})", ""), "Field 'S' (string) has size 0"},
          {Json(R"({"name":"K","type":"int32","required":1})", ""),
           "Field 'K': 'required' is not true or false"},
          {Json(std::string(kJsonInt) + "," + R"({"name":"k","type":"float"})", ""),
           "Duplicate field name 'k'"},
          {Json(kJsonInt, "[1,2]"), "Row 1: A row holds [1,2] instead of 1 values"},
          {Json(kJsonInt, "5"), "Row 1: is neither an array of values nor an object"},
          {JsonValue("int32", R"("12")"), "Row 1: Field 'X': \"12\" is not a valid int32 value"},
          {JsonValue("int32", "1.5"), "1.5 is not a valid int32 value"},
          {JsonValue("int64", "9223372036854775808"), "is not a valid int64 value"},
          {JsonValue("int16", "40000"), "Row 1: Field 'X' (int16) cannot hold the value 40000"},
          {JsonValue("float", R"("0.1")"), "\"0.1\" is not a valid float value"},
          {JsonValue("float", "1e999"), "Malformed JSON data packet"},
          {JsonValue("boolean", R"("true")"), "is not a valid boolean value"},
          {JsonValue("string", "5"), "5 is not a valid string value"},
          {JsonValue("dateTime", R"("2024-02-30T00:00:00.000")"), "is not a valid dateTime value"},
          {JsonValue("date", R"("2024-02-29T10:00:00.000")"), "is not a valid date value"},
          {JsonValue("blob", R"("AB!=")"), "Field 'X': holds a value that is not valid Base64"},
          {JsonValue("dataSet", "[[1.0]]"), "Field 'X' (dataSet) needs at least one child field"},
          {Json(nested, "[[[1.0,2.0]]]"), "A row holds [1.0,2.0] instead of 1 values"},
          {Json(kJsonInt, R"({"state":"changed","values":[1]})"),
           "Row 1: has the unknown state \"changed\""},
          {Json(kJsonInt, R"({"state":"inserted","values":[1],"old":0})"),
           "Row 1: The row has an unknown member 'old'"},
          {Json(kJsonInt, R"({"state":"modified","values":[2]})"),
           "The values of a modified row are not an object of changed columns"},
          {Json(kJsonInt, R"({"state":"modified","values":{"Z":2}})"),
           "The column 'Z' names no field"},
          {Json(kJsonInt, R"({"state":"inserted","values":[1]})"),
           "Row 1 is a changed row that no change record names"},
          {Json(kJsonInt, modified_pair, R"(,"changeLog":[{"kind":"modified","old":1,"new":0}])"),
           "Change record 1 names row 2, which is not a row of the state it needs"},
          {Json(kJsonInt, modified_pair, R"(,"changeLog":[{"kind":"modified","old":0,"new":2}])"),
           "Change record 1 names the row 2, which does not exist"},
          {Json(kJsonInt, modified_pair, R"(,"changeLog":[{"kind":"changed","old":0,"new":1}])"),
           "Change record 1 has the unknown kind \"changed\""},
          {Json(kJsonInt, "[1]", R"(,"delta":true)"), "A delta holds changed rows only"},
          {Json(kJsonInt, "", R"(,"lcid":-1)"), "The LCID -1 is not a locale identifier"},
          {Json(kJsonInt, "", R"(,"params":{"A":1})"), "The packet parameter 'A' is not a string"},
          {Json(kJsonInt, "", R"(,"params":{"CHANGE_LOG":"1 0 4"})"),
           "The packet parameter CHANGE_LOG is held by the packet itself"},
          {valid, "The data packet is larger than 100 bytes", tiny},
          {Json(kJsonInt, "[1],[2],[3]"), "The data packet has more than 2 rows", two_rows},
          {Json(nested, "[[[1.0],[2.0]]]"),
           "Row 1: Field 'D': The data packet has more than 2 rows", two_rows},
          {Json(nested, ""), "Field 'D' nests fields deeper than 0 levels", flat},
          {std::string(100, '[') + std::string(100, ']'),
           "The JSON data packet nests deeper than 22 levels"},
          {JsonValue("string", R"("abcd")"), "Field 'X': holds a value larger than 3 bytes",
           short_values},
      },
      [](const std::string& text, const PacketLimits& limits) {
        // As in the XML test, the limits come from the case, so that one table can mix ordinary
        // and limited inputs.
        return DataPacketFromJson(text, limits);
      });
}

}  // namespace
}  // namespace platform::broker
