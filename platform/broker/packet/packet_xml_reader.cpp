// Reads an XML datapacket into a fresh DataPacket. The text is first brought to UTF-8 (the
// classic writers leave Windows-1252 undeclared), parsed by pugixml, which expands no
// entities but the predefined ones and character references, and then walked with counters
// for the limits.
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/packet/packet_text.h"
#include "platform/broker/packet/packet_xml.h"
#include "platform/broker/packet/packet_xml_types.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using base::SameText;
using base::Variant;

// --- Encoding ---

bool IsValidUtf8(std::string_view s) {
  // Walks the text one sequence at a time: the first byte gives the length and the top bits of the
  // code point, and each following byte adds six bits. C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
  // 0xE9. An empty text is valid.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could only begin an
      // overlong form, and by F5 and above, which would lie beyond 0x10FFFF.
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

// The encoding named by the XML declaration, or "" when there is none.
std::string DeclaredEncoding(std::string_view text) {
  // The result is also empty when the declaration names no encoding or does not quote it;
  // ToUtf8Document then decides by the bytes.
  if (text.substr(0, 5) != "<?xml") return {};
  const std::size_t end = text.find("?>");
  const std::string_view decl = text.substr(0, end);
  const std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  // 8 is the length of "encoding". For encoding="UTF-8" i moves past the = to the opening quote,
  // and that same character, single or double, is then sought as the closing one.
  std::size_t i = at + 8;
  while (i < decl.size() && (decl[i] == ' ' || decl[i] == '=')) ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
  const std::size_t close = decl.find(decl[i], i + 1);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(i + 1, close - i - 1));
}

// Decides by byte order mark first, then by the declaration, then by the bytes themselves. The
// declaration stays in the text even after a conversion and may still name the old encoding, so
// Read has to tell the parser outright that the text is UTF-8.
std::string ToUtf8Document(std::string_view xml) {
  if (xml.substr(0, 3) == "\xEF\xBB\xBF") return std::string(xml.substr(3));
  if (xml.substr(0, 2) == "\xFE\xFF" || xml.substr(0, 2) == "\xFF\xFE") {
    throw EDataPacketError("XML data packets in UTF-16 are not supported");
  }
  const std::string encoding = DeclaredEncoding(xml);
  bool single_byte;
  if (encoding.empty()) {
    single_byte = !IsValidUtf8(xml);
  } else if (SameText(encoding, "UTF-8") || SameText(encoding, "UTF8")) {
    single_byte = false;
  } else if (SameText(encoding, "windows-1252") || SameText(encoding, "cp1252") ||
             SameText(encoding, "ISO-8859-1") || SameText(encoding, "US-ASCII")) {
    single_byte = true;
  } else {
    throw EDataPacketError("XML data packet in an unsupported encoding '" + encoding + "'");
  }
  return single_byte ? base::AnsiToUtf8(xml) : std::string(xml);
}

// --- Element and attribute access ---

// Attribute names of field definitions and parameters are matched without regard to case:
// writers differ in how they spell WIDTH and SUBTYPE.
pugi::xml_attribute FindAttribute(pugi::xml_node node, std::string_view name) {
  // Returns the first match. With none, the empty handle tests false and its value() is "", so a
  // caller may read the value of an absent attribute, as ReadField does with SUBTYPE.
  for (pugi::xml_attribute a : node.attributes()) {
    if (SameText(a.name(), name)) return a;
  }
  return {};
}

// The packet holds names and texts in the ANSI code page while the parsed document is UTF-8, so
// names, parameter values and the excerpts shown in messages pass through this.
std::string Ansi(const char* utf8) { return base::Utf8ToAnsi(utf8); }

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "...'";
}

pugi::xml_node RequiredChild(pugi::xml_node node, const char* name) {
  pugi::xml_node child = node.child(name);
  if (!child) {
    throw EDataPacketError(std::string("The XML data packet has no ") + name + " element");
  }
  return child;
}

// An absent flag means false. A present one must be true or false in any letter case, so "1" or an
// empty value is refused instead of being read as false.
bool ReadFlag(pugi::xml_node node, const char* name, const std::string& field) {
  const pugi::xml_attribute a = FindAttribute(node, name);
  if (!a) return false;
  if (SameText(a.value(), "true")) return true;
  if (SameText(a.value(), "false")) return false;
  throw EDataPacketError("Field '" + field + "' has " + name + "=" + Quoted(Ansi(a.value())) +
                         ", which is neither true nor false");
}

// Serves WIDTH and DECIMALS alike. The range is tested on the 64-bit value, before the cast to
// int.
int ReadInt(pugi::xml_attribute a, const std::string& field) {
  const std::optional<std::int64_t> v = ParsePacketInteger(a.value());
  if (!v || *v < 0 || *v > kMaxFieldSize) {
    throw EDataPacketError("Field '" + field + "' has " + a.name() + "=" + Quoted(Ansi(a.value())) +
                           ", which is not a valid size");
  }
  return static_cast<int>(*v);
}

// Field names of one level, for finding the field a row attribute or element belongs to.
struct FieldLevel {
  // Not owned: the vector must outlive this level and stay unchanged, since by_utf8_name holds
  // positions in it. It is null in the placeholder level of a field that is not composite, and
  // Find must not be called on such a level.
  const std::vector<PacketField>* fields = nullptr;
  std::unordered_map<std::string, std::size_t> by_utf8_name;
  std::vector<FieldLevel> children;  // one per field; filled for composite fields

  std::size_t Find(const char* utf8_name) const {
    // An exact spelling costs one hash lookup; another letter case falls back to comparing the
    // ANSI field names one by one. kNoField means that neither way found a field.
    if (const auto it = by_utf8_name.find(utf8_name); it != by_utf8_name.end()) return it->second;
    const std::string name = Ansi(utf8_name);
    for (std::size_t i = 0; i < fields->size(); ++i) {
      if (SameText((*fields)[i].name, name)) return i;
    }
    return DataPacket::kNoField;
  }
};

// Recurses through the composite fields, so the tree of levels mirrors the tree of fields and
// children[i] belongs to fields[i]. ReadFields has already refused duplicate names in a level;
// emplace would keep the first of two.
FieldLevel IndexFields(const std::vector<PacketField>& fields) {
  FieldLevel level;
  level.fields = &fields;
  level.children.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    level.by_utf8_name.emplace(base::AnsiToUtf8(fields[i].name), i);
    if (IsCompositeType(fields[i].type)) level.children[i] = IndexFields(fields[i].children);
  }
  return level;
}

// Holds the counters of one document, so a second document needs a fresh Reader. Read works in a
// fixed order: encoding, parsing, fields, parameters, rows, changes. ReadFields and ReadField call
// each other down the nested definitions, and ReadValues and ReadComposite do the same down the
// nested rows.
class Reader {
 public:
  explicit Reader(const PacketLimits& limits) : limits_(limits) {}

  DataPacket Read(std::string_view xml);

 private:
  std::vector<PacketField> ReadFields(pugi::xml_node fields_node, std::size_t depth);
  PacketField ReadField(pugi::xml_node node, std::size_t depth);
  void ReadParams(pugi::xml_node params, DataPacket& packet, std::string& change_log);
  PacketValues ReadValues(pugi::xml_node row, const FieldLevel& level, bool absent_is_unassigned);
  Variant ReadComposite(pugi::xml_node element, const PacketField& field, const FieldLevel& level);
  Variant ReadScalar(const PacketField& field, std::string_view utf8);
  void CountRow();

  const PacketLimits& limits_;
  // Both counters run across the nesting levels, so child fields and detail rows count towards the
  // limits like outer ones.
  std::size_t field_count_ = 0;
  std::size_t row_count_ = 0;
};

std::vector<PacketField> Reader::ReadFields(pugi::xml_node fields_node, std::size_t depth) {
  std::vector<PacketField> fields;
  for (pugi::xml_node node : fields_node.children()) {
    // The parser keeps text and CDATA as nodes of their own; they are passed over here and in the
    // other loops over child nodes.
    if (node.type() != pugi::node_element) continue;
    if (std::string_view(node.name()) != "FIELD") {
      throw EDataPacketError("Unexpected element <" + Ansi(node.name()) + "> among the fields");
    }
    fields.push_back(ReadField(node, depth));
  }
  // Checked for each level separately, so two composite fields may have children of the same name.
  // FieldLevel relies on this to find one field for a name.
  if (const std::string* twice = FindDuplicateName(fields)) {
    throw EDataPacketError("Duplicate field name '" + *twice + "'");
  }
  return fields;
}

PacketField Reader::ReadField(pugi::xml_node node, std::size_t depth) {
  if (++field_count_ > limits_.max_fields) {
    throw EDataPacketError("The data packet has more than " + std::to_string(limits_.max_fields) +
                           " fields");
  }
  PacketField f;
  const pugi::xml_attribute attrname = FindAttribute(node, "attrname");
  if (!attrname || !*attrname.value()) throw EDataPacketError("A field has no attrname");
  f.name = Ansi(attrname.value());
  const pugi::xml_attribute fieldtype = FindAttribute(node, "fieldtype");
  if (!fieldtype) throw EDataPacketError("Field '" + f.name + "' has no fieldtype");
  const pugi::xml_attribute subtype = FindAttribute(node, "SUBTYPE");
  const pugi::xml_attribute width = FindAttribute(node, "WIDTH");
  // empty() tells whether the attribute is absent, not whether its value is blank: WIDTH="" still
  // counts as having a width.
  const std::optional<PacketFieldType> type =
      xml::PacketTypeOf(fieldtype.value(), subtype.value(), !width.empty());
  if (!type) {
    std::string what = "an unknown field type '" + Ansi(fieldtype.value()) + "'";
    if (subtype) what += " with SUBTYPE '" + Ansi(subtype.value()) + "'";
    throw EDataPacketError("Field '" + f.name + "' has " + what);
  }
  f.type = *type;
  // A WIDTH on a type without one (as some writers put on blobs) carries nothing.
  if (HasSize(f.type)) {
    if (!width) throw EDataPacketError("Field '" + f.name + "' has no WIDTH");
    f.size = ReadInt(width, f.name);
  }
  if (f.type == PacketFieldType::kBcd) {
    if (const pugi::xml_attribute decimals = FindAttribute(node, "DECIMALS")) {
      f.decimals = ReadInt(decimals, f.name);
    }
  }
  f.required = ReadFlag(node, "required", f.name);
  f.read_only = ReadFlag(node, "readonly", f.name);
  f.hidden = ReadFlag(node, "hidden", f.name);
  if (IsCompositeType(f.type)) {
    // The outermost fields have depth 0. With max_depth 1, a composite field at depth 0 may have
    // children (0 + 1 > 1 is false), but a composite field among those children is refused (1 + 1
    // > 1). This also bounds the recursion of ReadValues, which descends only into composite
    // fields.
    if (depth + 1 > limits_.max_depth) {
      throw EDataPacketError("Field '" + f.name + "' nests fields deeper than " +
                             std::to_string(limits_.max_depth) + " levels");
    }
    const pugi::xml_node children = node.child("FIELDS");
    if (!children) throw EDataPacketError("Field '" + f.name + "' has no child FIELDS");
    f.children = ReadFields(children, depth + 1);
  }
  CheckFieldDefinition(f);
  return f;
}

std::vector<ChangeRecord> ParseChangeLog(std::string_view text, std::size_t row_count) {
  // Splits the text into numbers first, then groups them in threes. With four rows, "3 2 8" gives
  // a modified record pairing original row 1 with row 2 (positions from 0), "4 0 4" an inserted
  // record for row 3 and "1 0 2" a deleted record for row 0. An empty text gives no records.
  std::vector<std::size_t> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // A character that is neither blank nor digit leaves j == i and is refused, a minus sign
    // included, so the cast to size_t below never meets a negative number. A run of digits too
    // large for 64 bits gives no n.
    const std::optional<std::int64_t> n = ParsePacketInteger(text.substr(i, j - i));
    if (j == i || !n) {
      throw EDataPacketError("The CHANGE_LOG " + Quoted(text) + " is not a valid change log");
    }
    numbers.push_back(static_cast<std::size_t>(*n));
    i = j;
  }
  if (numbers.size() % 3 != 0) {
    throw EDataPacketError("The CHANGE_LOG " + Quoted(text) + " is not made of triples");
  }
  // Triples of row, base row and state; rows count from 1, 0 names no row.
  std::vector<ChangeRecord> changes;
  for (std::size_t k = 0; k < numbers.size(); k += 3) {
    // A 0 wraps round to the largest size_t here, which is well defined for unsigned numbers. The
    // check below refuses it for row, and base_row is used in state 8 alone, after its own test
    // for 0.
    const std::size_t row = numbers[k] - 1, base_row = numbers[k + 1] - 1;
    if (numbers[k] == 0 || numbers[k] > row_count || numbers[k + 1] > row_count) {
      throw EDataPacketError("A CHANGE_LOG entry names a row that does not exist");
    }
    switch (numbers[k + 2]) {
      case 8:
        if (numbers[k + 1] == 0) {
          throw EDataPacketError("A CHANGE_LOG entry of a modified row names no original row");
        }
        changes.push_back({ChangeKind::kModified, base_row, row});
        break;
      case 4:
        // For states 4 and 2 the base row is checked against the row count but not used.
        changes.push_back({ChangeKind::kInserted, kNoRow, row});
        break;
      case 2:
        changes.push_back({ChangeKind::kDeleted, row, kNoRow});
        break;
      default:
        throw EDataPacketError("A CHANGE_LOG entry has the unknown state " +
                               std::to_string(numbers[k + 2]));
    }
  }
  return changes;
}

// Without a CHANGE_LOG, the change records follow the rows, each modified row pairing with
// the original row before it.
std::vector<ChangeRecord> ChangesInRowOrder(const std::vector<PacketRow>& rows) {
  std::vector<ChangeRecord> changes;
  // Position of the latest original row still waiting for its modified row. Rows in the states
  // unchanged, original, modified, inserted give a modified record pairing 1 with 2 and an
  // inserted record for 3.
  std::size_t original = kNoRow;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    switch (rows[i].state) {
      case RowState::kOriginal:
        original = i;
        break;
      case RowState::kModified:
        if (original == kNoRow) {
          throw EDataPacketError("Row " + std::to_string(i + 1) +
                                 " is a modified row without an original row before it");
        }
        changes.push_back({ChangeKind::kModified, original, i});
        // The original is used up; a second modified row needs an original of its own.
        original = kNoRow;
        break;
      case RowState::kInserted:
        changes.push_back({ChangeKind::kInserted, kNoRow, i});
        break;
      case RowState::kDeleted:
        changes.push_back({ChangeKind::kDeleted, i, kNoRow});
        break;
      case RowState::kUnchanged:
        break;
    }
  }
  return changes;
}

void Reader::ReadParams(pugi::xml_node params, DataPacket& packet, std::string& change_log) {
  for (pugi::xml_attribute a : params.attributes()) {
    const std::string value = Ansi(a.value());
    if (SameText(a.name(), "CHANGE_LOG")) {
      // Kept as text for now, because its row numbers can be checked only once the rows have been
      // read.
      change_log = value;
    } else if (SameText(a.name(), "DATASET_DELTA")) {
      if (value != "0" && value != "1") {
        throw EDataPacketError("DATASET_DELTA=" + Quoted(value) + " is neither 0 nor 1");
      }
      packet.SetDelta(value == "1");
    } else if (SameText(a.name(), "LCID")) {
      const std::optional<std::int64_t> lcid = ParsePacketInteger(value);
      if (!lcid || *lcid < 0 || *lcid > 0x7FFFFFFF) {
        throw EDataPacketError("LCID=" + Quoted(value) + " is not a locale identifier");
      }
      packet.SetLcid(static_cast<std::int32_t>(*lcid));
    } else {
      packet.AddParam(Ansi(a.name()), value);
    }
  }
}

void Reader::CountRow() {
  if (++row_count_ > limits_.max_rows) {
    throw EDataPacketError("The data packet has more than " + std::to_string(limits_.max_rows) +
                           " rows");
  }
}

Variant Reader::ReadScalar(const PacketField& field, std::string_view utf8) {
  // The messages made in this method name no field. ReadValues puts the field in front and Read
  // the row, which gives for example "Row 3: Field 'Qty': 'x' is not a valid integer".
  const auto invalid = [&](const char* what) -> EDataPacketError {
    return EDataPacketError(Quoted(base::Utf8ToAnsi(utf8)) + " is not a valid " + what);
  };
  switch (field.type) {
    case PacketFieldType::kInt16:
    case PacketFieldType::kUInt16:
    case PacketFieldType::kInt32:
    case PacketFieldType::kInt64:
    case PacketFieldType::kAutoInc: {
      const std::optional<std::int64_t> v = ParsePacketInteger(utf8);
      if (!v) throw invalid("integer");
      return Variant(*v);
    }
    case PacketFieldType::kBoolean:
      if (SameText(utf8, "TRUE")) return Variant(true);
      if (SameText(utf8, "FALSE")) return Variant(false);
      throw invalid("Boolean");
    case PacketFieldType::kFloat:
    case PacketFieldType::kCurrency:
    case PacketFieldType::kBcd: {
      const std::optional<double> v = ParsePacketFloat(utf8);
      if (!v) throw invalid("number");
      return Variant(*v);
    }
    case PacketFieldType::kDate:
    case PacketFieldType::kTime:
    case PacketFieldType::kDateTime: {
      // The time pattern has no separator before the milliseconds: 10:20:30.005 reads as
      // 10:20:30005, and with a date as 20240131T10:20:30005.
      const std::string_view pattern = field.type == PacketFieldType::kDate   ? kXmlDatePattern
                                       : field.type == PacketFieldType::kTime ? kXmlTimePattern
                                                                              : kXmlDateTimePattern;
      const std::optional<base::TDateTime> v = ParsePacketDateTime(pattern, utf8);
      if (!v) throw invalid(PacketFieldTypeName(field.type));
      return Variant::FromDateTime(*v);
    }
    default:
      break;
  }
  if (IsBinaryType(field.type)) {
    std::optional<base::Bytes> bytes = DecodeBase64(utf8);
    if (!bytes) throw EDataPacketError("holds a value that is not valid Base64");
    // The limit applies to the decoded bytes; the Base64 text is about a third longer.
    if (bytes->size() > limits_.max_value_bytes) {
      throw EDataPacketError("holds a value larger than " +
                             std::to_string(limits_.max_value_bytes) + " bytes");
    }
    return Variant(std::move(*bytes));
  }
  std::string text = base::Utf8ToAnsi(utf8);  // the text types
  if (text.size() > limits_.max_value_bytes) {
    throw EDataPacketError("holds a value larger than " + std::to_string(limits_.max_value_bytes) +
                           " bytes");
  }
  return Variant(std::move(text));
}

Variant Reader::ReadComposite(pugi::xml_node element, const PacketField& field,
                              const FieldLevel& level) {
  base::VariantArray rows;
  for (pugi::xml_node row : element.children()) {
    if (row.type() != pugi::node_element) continue;
    if (std::string_view(row.name()) != "ROW") {
      throw EDataPacketError("holds an unexpected element <" + Ansi(row.name()) + ">");
    }
    CountRow();
    // A detail row is returned as bare values with no place for a state, so a state is refused
    // rather than dropped.
    if (row.attribute("RowState")) {
      throw EDataPacketError("holds a detail row with a RowState, which is not supported");
    }
    rows.emplace_back(ReadValues(row, level, false));
  }
  // A data set becomes an array with one entry per row and may be empty. The other composite types
  // stand for exactly one row, whose values are returned without that outer array.
  if (field.type == PacketFieldType::kDataSet) return Variant(std::move(rows));
  if (rows.size() != 1) {
    throw EDataPacketError("holds " + std::to_string(rows.size()) + " rows instead of one");
  }
  return std::move(rows.front());
}

PacketValues Reader::ReadValues(pugi::xml_node row, const FieldLevel& level,
                                bool absent_is_unassigned) {
  const std::vector<PacketField>& fields = *level.fields;
  // A field the row does not mention keeps this filler: unassigned in a modified row, where it
  // marks a column left unchanged, and null otherwise.
  PacketValues values(fields.size(), absent_is_unassigned ? Variant() : Variant::Null());
  // Shared by attributes and elements. Since Find ignores letter case, it also catches one field
  // given as both Name and NAME.
  std::vector<bool> seen(fields.size(), false);
  const auto field_of = [&](const char* utf8_name, const char* what) {
    const std::size_t i = level.Find(utf8_name);
    if (i == DataPacket::kNoField) {
      throw EDataPacketError(std::string("The ") + what + " '" + Ansi(utf8_name) +
                             "' names no field");
    }
    if (seen[i]) throw EDataPacketError("Field '" + fields[i].name + "' appears twice");
    seen[i] = true;
    return i;
  };
  for (pugi::xml_attribute a : row.attributes()) {
    // The callers have dealt with it: Read turns it into the row's state, and ReadComposite
    // refuses it.
    if (std::string_view(a.name()) == "RowState") continue;
    const std::size_t i = field_of(a.name(), "attribute");
    if (IsCompositeType(fields[i].type)) {
      throw EDataPacketError("Field '" + fields[i].name + "' needs an element, not an attribute");
    }
    try {
      values[i] = ReadScalar(fields[i], a.value());
    } catch (const EDataPacketError& e) {
      throw EDataPacketError("Field '" + fields[i].name + "': " + e.Message());
    }
  }
  for (pugi::xml_node child : row.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::size_t i = field_of(child.name(), "element");
    if (!IsCompositeType(fields[i].type)) {
      throw EDataPacketError("Field '" + fields[i].name + "' needs an attribute, not an element");
    }
    try {
      values[i] = ReadComposite(child, fields[i], level.children[i]);
    } catch (const EDataPacketError& e) {
      // Each nesting level adds its own prefix, so an error inside a detail row spells out the
      // path from the outer field to the inner one.
      throw EDataPacketError("Field '" + fields[i].name + "': " + e.Message());
    }
  }
  return values;
}

RowState ReadRowState(pugi::xml_node row) {
  const pugi::xml_attribute a = row.attribute("RowState");
  if (!a) return RowState::kUnchanged;
  const std::optional<std::int64_t> v = ParsePacketInteger(a.value());
  // The cast needs the enumerators of RowState to have these very numbers. Sums of them, such as 3
  // or 12, are refused.
  if (v && (*v == 0 || *v == 1 || *v == 2 || *v == 4 || *v == 8)) {
    return static_cast<RowState>(*v);
  }
  throw EDataPacketError("has the unsupported RowState " + Quoted(Ansi(a.value())));
}

DataPacket Reader::Read(std::string_view xml) {
  if (xml.size() > limits_.max_input_bytes) {
    throw EDataPacketError("The data packet is larger than " +
                           std::to_string(limits_.max_input_bytes) + " bytes");
  }
  // Declared before doc so that it is destroyed after it; text must not be changed or moved while
  // nodes of doc are in use.
  std::string text = ToUtf8Document(xml);
  pugi::xml_document doc;  // parses in place: the document points into text
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    throw EDataPacketError(std::string("Malformed XML data packet: ") + parsed.description() +
                           " at offset " + std::to_string(parsed.offset));
  }
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "DATAPACKET") {
    throw EDataPacketError("The XML document is not a data packet (its root is <" +
                           Ansi(root.name()) + ">)");
  }
  const pugi::xml_node metadata = RequiredChild(root, "METADATA");
  DataPacket packet;
  packet.SetFields(ReadFields(RequiredChild(metadata, "FIELDS"), 0));
  std::string change_log;
  // Needed beside the text: a CHANGE_LOG that is present but empty means no changes, while an
  // absent one has the changes derived from the row states.
  bool has_change_log = false;
  if (const pugi::xml_node params = metadata.child("PARAMS")) {
    ReadParams(params, packet, change_log);
    has_change_log = static_cast<bool>(FindAttribute(params, "CHANGE_LOG"));
  }
  // The packet's fields must not be replaced from here on, because level points into them.
  const FieldLevel level = IndexFields(packet.Fields());
  std::vector<PacketRow> rows;
  for (pugi::xml_node node : RequiredChild(root, "ROWDATA").children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string where = "Row " + std::to_string(rows.size() + 1);
    if (std::string_view(node.name()) != "ROW") {
      throw EDataPacketError(where + " is an unexpected element <" + Ansi(node.name()) + ">");
    }
    CountRow();
    try {
      PacketRow row;
      row.state = ReadRowState(node);
      // A modified row lists the columns the client changed; the others are unassigned.
      row.values = ReadValues(node, level, row.state == RowState::kModified);
      rows.push_back(std::move(row));
    } catch (const EDataPacketError& e) {
      throw EDataPacketError(where + ": " + e.Message());
    }
  }
  // Has to be done before SetRows, which takes the rows by move.
  std::vector<ChangeRecord> changes =
      has_change_log ? ParseChangeLog(change_log, rows.size()) : ChangesInRowOrder(rows);
  packet.SetRows(std::move(rows), std::move(changes));
  return packet;
}

}  // namespace

DataPacket DataPacketFromXml(std::string_view xml, const PacketLimits& limits) {
  return Reader(limits).Read(xml);
}

}  // namespace platform::broker
