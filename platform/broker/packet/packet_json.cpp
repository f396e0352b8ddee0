/*
 * Converts a DataPacket to JSON and back. Writing descends from DataPacketToJsonValue through
 * FieldJson and RowJson to ValueJson, which recurses into the child fields of composite values.
 * Reading starts with size and nesting bounds on the text, then a Reader walks the parsed tree:
 * field definitions first, because a JSON value is interpreted by its field's type, then rows,
 * then the change log, whose entries are positions in those rows. Packet texts are ANSI and JSON
 * texts UTF-8, so names and texts are converted at this boundary. Inner readers throw short
 * messages, and the outer ones prefix the field and row.
 */
#include "platform/broker/packet/packet_json.h"

#include <initializer_list>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/packet/packet_text.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using base::Variant;
using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "datapacket";
// Read compares this for equality, so a lower number is refused just as a higher one is.
constexpr int kFormatVersion = 1;

struct StateName {
  RowState state;
  const char* name;
};
// Writer and reader share this table, so a spelling changed here changes for both. kUnchanged has
// no entry: such a row is written as a bare array, and an object with the state "unchanged" is
// refused as unknown.
constexpr StateName kStateNames[] = {
    {RowState::kOriginal, "original"},
    {RowState::kModified, "modified"},
    {RowState::kInserted, "inserted"},
    {RowState::kDeleted, "deleted"},
};

struct KindName {
  ChangeKind kind;
  const char* name;
};
// Shared by both directions like the state names. A ChangeKind added without an entry here would
// be written with no "kind" member, which the reader then rejects.
constexpr KindName kKindNames[] = {
    {ChangeKind::kModified, "modified"},
    {ChangeKind::kInserted, "inserted"},
    {ChangeKind::kDeleted, "deleted"},
};

// Used for both writing and parsing, so the two agree. Any type other than kDate and kTime falls
// through to the full pattern, so callers test IsDateType first.
std::string_view DatePattern(PacketFieldType type) {
  return type == PacketFieldType::kDate   ? kIsoDatePattern
         : type == PacketFieldType::kTime ? kIsoTimePattern
                                          : kIsoDateTimePattern;
}

bool IsDateType(PacketFieldType type) {
  return type == PacketFieldType::kDate || type == PacketFieldType::kTime ||
         type == PacketFieldType::kDateTime;
}

bool IsIntegerType(PacketFieldType type) {
  switch (type) {
    case PacketFieldType::kInt16:
    case PacketFieldType::kUInt16:
    case PacketFieldType::kInt32:
    case PacketFieldType::kInt64:
    case PacketFieldType::kAutoInc:
      return true;
    default:
      return false;
  }
}

// A kBcd value takes the same path as the other two, through a double and a plain JSON number; its
// size and decimals appear only in the field definition.
bool IsFloatType(PacketFieldType type) {
  return type == PacketFieldType::kFloat || type == PacketFieldType::kCurrency ||
         type == PacketFieldType::kBcd;
}

// --- Writing ---

Json FieldJson(const PacketField& f) {
  // Members that hold the default are left out: the reader takes a missing flag as false and a
  // missing size or child list as zero or empty.
  Json j = Json::object();
  j["name"] = base::AnsiToUtf8(f.name);
  j["type"] = PacketFieldTypeName(f.type);
  if (HasSize(f.type)) j["size"] = f.size;
  if (f.type == PacketFieldType::kBcd) j["decimals"] = f.decimals;
  if (f.required) j["required"] = true;
  if (f.read_only) j["readOnly"] = true;
  if (f.hidden) j["hidden"] = true;
  if (!f.children.empty()) {
    Json children = Json::array();
    for (const PacketField& c : f.children) children.push_back(FieldJson(c));
    j["fields"] = std::move(children);
  }
  return j;
}

// Declared ahead because ValueJson and ValuesJson call each other for nested fields.
Json ValuesJson(const std::vector<PacketField>& fields, const PacketValues& values);

Json ValueJson(const PacketField& f, const Variant& v) {
  // Null comes before the type tests, so the conversions below see only real values, and a null
  // detail set is written as null rather than as an empty array.
  if (v.IsNull()) return nullptr;
  if (IsTextType(f.type)) return base::AnsiToUtf8(v.AsString());
  if (IsBinaryType(f.type)) return EncodeBase64(v.AsBytes());
  if (IsIntegerType(f.type)) return v.AsInt64();
  if (IsFloatType(f.type)) return v.AsFloat();
  if (IsDateType(f.type)) return FormatPacketDateTime(DatePattern(f.type), v.AsDateTime());
  if (f.type == PacketFieldType::kBoolean) return v.AsBoolean();
  if (f.type == PacketFieldType::kDataSet) {
    Json rows = Json::array();
    // Nested rows have no state, only values. A detail set with an integer and a text child and
    // two rows becomes [[1,"a"],[2,"b"]].
    for (const Variant& row : v.AsArray()) rows.push_back(ValuesJson(f.children, row.AsArray()));
    return rows;
  }
  return ValuesJson(f.children, v.AsArray());  // kAdt, kArray
}

// Values pair with fields by position alone. The caller must supply at least one value per field,
// since the index is not checked against the values.
Json ValuesJson(const std::vector<PacketField>& fields, const PacketValues& values) {
  Json j = Json::array();
  for (std::size_t i = 0; i < fields.size(); ++i) j.push_back(ValueJson(fields[i], values[i]));
  return j;
}

Json RowJson(const std::vector<PacketField>& fields, const PacketRow& row) {
  if (row.state == RowState::kUnchanged) return ValuesJson(fields, row.values);
  Json j = Json::object();
  for (const StateName& s : kStateNames) {
    if (s.state == row.state) j["state"] = s.name;
  }
  // Original, inserted and deleted rows carry a full array of values by position; only a modified
  // row uses an object keyed by column name.
  if (row.state != RowState::kModified) {
    j["values"] = ValuesJson(fields, row.values);
    return j;
  }
  // A modified row names the columns that changed; the others stay unassigned.
  Json changed = Json::object();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The test is for unassigned, not for null: a column changed to null still has to appear, with
    // null as its value, or the change would be lost.
    if (!row.values[i].IsEmpty()) {
      changed[base::AnsiToUtf8(fields[i].name)] = ValueJson(fields[i], row.values[i]);
    }
  }
  j["values"] = std::move(changed);
  return j;
}

// --- Reading ---

std::string Describe(const Json& j) {
  // The replace handler keeps dump from throwing on invalid UTF-8, which would otherwise hide the
  // error being reported. The text is cut to 40 bytes so that a huge value does not fill the
  // message.
  std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return base::Utf8ToAnsi(text);
}

void CheckMembers(const Json& object, std::initializer_list<const char*> known,
                  const std::string& where) {
  // Refusing unknown members turns a misspelt optional one, such as "readonly" for "readOnly",
  // into an error instead of a silent default.
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    if (!found) {
      throw EDataPacketError(where + " has an unknown member '" + base::Utf8ToAnsi(it.key()) + "'");
    }
  }
}

// The reference points into the given object, so it is valid only while that object lives and is
// not changed.
const Json& Member(const Json& object, const char* name, const std::string& where) {
  const auto it = object.find(name);
  if (it == object.end()) throw EDataPacketError(where + " has no member '" + name + "'");
  return *it;
}

int SmallInt(const Json& j, const std::string& what) {
  // Accepts 0 to kMaxFieldSize, 1048576. An unsigned number beyond the signed range, such as
  // 18446744073709551615, reads as -1 here and fails the first comparison. Whether the number
  // suits the type is left to CheckFieldDefinition.
  if (!j.is_number_integer() || j.get<std::int64_t>() < 0 ||
      j.get<std::int64_t>() > kMaxFieldSize) {
    throw EDataPacketError(what + " " + Describe(j) + " is not a valid number");
  }
  return j.get<int>();
}

bool Flag(const Json& object, const char* name, const std::string& where) {
  const auto it = object.find(name);
  // Only a missing member means false; one that is present but null, 0 or "true" is an error.
  if (it == object.end()) return false;
  if (!it->is_boolean()) throw EDataPacketError(where + ": '" + name + "' is not true or false");
  return it->get<bool>();
}

std::size_t RowIndex(const Json& j, std::size_t row_count, const std::string& where) {
  // Indexes count from zero: with three rows, 0 to 2 are accepted. An explicit null is refused
  // too, so an absent row is expressed by omitting the member.
  if (!j.is_number_integer() || j.get<std::int64_t>() < 0 ||
      static_cast<std::uint64_t>(j.get<std::int64_t>()) >= row_count) {
    throw EDataPacketError(where + " names the row " + Describe(j) + ", which does not exist");
  }
  return static_cast<std::size_t>(j.get<std::int64_t>());
}

// Reads one packet. The counters run on through all recursion and are not reset, so each packet
// needs a Reader of its own.
class Reader {
 public:
  explicit Reader(const PacketLimits& limits) : limits_(limits) {}

  DataPacket Read(const Json& root);

 private:
  std::vector<PacketField> ReadFields(const Json& fields, std::size_t depth);
  PacketField ReadField(const Json& j, std::size_t depth);
  PacketValues ReadValues(const std::vector<PacketField>& fields, const Json& values);
  PacketValues ReadChangedValues(const std::vector<PacketField>& fields, const Json& values);
  Variant ReadValue(const PacketField& f, const Json& j);
  PacketRow ReadRow(const std::vector<PacketField>& fields, const Json& j);
  void CountRow();

  // Held by reference: the caller's limits must outlive the Reader.
  const PacketLimits& limits_;
  std::size_t field_count_ = 0;
  std::size_t row_count_ = 0;
};

void Reader::CountRow() {
  // Called for top-level and nested rows alike, before their values are read, so the row that
  // exceeds the limit is never built. With a limit of 2, the third call throws.
  if (++row_count_ > limits_.max_rows) {
    throw EDataPacketError("The data packet has more than " + std::to_string(limits_.max_rows) +
                           " rows");
  }
}

std::vector<PacketField> Reader::ReadFields(const Json& fields, std::size_t depth) {
  if (!fields.is_array()) throw EDataPacketError("The field list is not an array");
  std::vector<PacketField> out;
  for (const Json& j : fields) out.push_back(ReadField(j, depth));
  // Compares only the fields of this one list, so a child may bear the name of its parent or of a
  // field in another list. For the top-level list this is the only such check made here, as
  // CheckFieldDefinition sees one field at a time.
  if (const std::string* twice = FindDuplicateName(out)) {
    throw EDataPacketError("Duplicate field name '" + *twice + "'");
  }
  return out;
}

PacketField Reader::ReadField(const Json& j, std::size_t depth) {
  // Counts before looking at the definition, and nested definitions draw on the same total: a kAdt
  // field with three children uses four.
  if (++field_count_ > limits_.max_fields) {
    throw EDataPacketError("The data packet has more than " + std::to_string(limits_.max_fields) +
                           " fields");
  }
  if (!j.is_object()) throw EDataPacketError("A field definition is not an object");
  const Json& name = Member(j, "name", "A field definition");
  if (!name.is_string()) throw EDataPacketError("A field name is not a string");
  PacketField f;
  f.name = base::Utf8ToAnsi(name.get<std::string>());
  // The name is read before everything else so that each later message can say which field is at
  // fault.
  const std::string where = "Field '" + f.name + "'";
  CheckMembers(j, {"name", "type", "size", "decimals", "required", "readOnly", "hidden", "fields"},
               where);
  const Json& type = Member(j, "type", where);
  // A type that is not a string ends up as nothing, like an unknown name, and both give the same
  // error below.
  const std::optional<PacketFieldType> t =
      type.is_string() ? PacketFieldTypeFromName(type.get<std::string>()) : std::nullopt;
  if (!t) throw EDataPacketError(where + " has an unknown field type " + Describe(type));
  f.type = *t;
  if (j.contains("size")) f.size = SmallInt(j["size"], where + " has the size");
  if (j.contains("decimals")) f.decimals = SmallInt(j["decimals"], where + " has the decimals");
  f.required = Flag(j, "required", where);
  f.read_only = Flag(j, "readOnly", where);
  f.hidden = Flag(j, "hidden", where);
  if (j.contains("fields")) {
    // Top-level fields have depth 0 and their children 1. With max_depth 8, a field at depth 7 may
    // still have children, while one at depth 8 may not.
    if (depth + 1 > limits_.max_depth) {
      throw EDataPacketError(where + " nests fields deeper than " +
                             std::to_string(limits_.max_depth) + " levels");
    }
    f.children = ReadFields(j["fields"], depth + 1);
  }
  // Comes last because the check needs the type, size, decimals and children together.
  CheckFieldDefinition(f);
  return f;
}

Variant Reader::ReadValue(const PacketField& f, const Json& j) {
  // Null is accepted for every type, and for required fields as well; the required flag is not
  // consulted here.
  if (j.is_null()) return Variant::Null();
  const auto wrong = [&]() -> EDataPacketError {
    return EDataPacketError(Describe(j) + " is not a valid " + PacketFieldTypeName(f.type) +
                            " value");
  };
  // Measures the converted or decoded value, not its JSON form: Base64 takes about four characters
  // for three bytes, so a string longer than the limit can still pass.
  const auto bounded = [&](std::size_t size) {
    if (size > limits_.max_value_bytes) {
      throw EDataPacketError("holds a value larger than " +
                             std::to_string(limits_.max_value_bytes) + " bytes");
    }
  };
  if (IsTextType(f.type)) {
    if (!j.is_string()) throw wrong();
    std::string text = base::Utf8ToAnsi(j.get_ref<const std::string&>());
    bounded(text.size());
    return Variant(std::move(text));
  }
  if (IsBinaryType(f.type)) {
    if (!j.is_string()) throw wrong();
    std::optional<base::Bytes> bytes = DecodeBase64(j.get_ref<const std::string&>());
    if (!bytes) throw EDataPacketError("holds a value that is not valid Base64");
    bounded(bytes->size());
    return Variant(std::move(*bytes));
  }
  if (IsIntegerType(f.type)) {
    // Without this test 9223372036854775808, one above the largest signed value, would turn into a
    // negative number in the conversion below.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw wrong();
    }
    // The JSON form decides, not the value: 5 is accepted, but 5.0 parses as a floating-point
    // number and is refused.
    if (!j.is_number_integer()) throw wrong();
    return Variant(j.get<std::int64_t>());
  }
  if (IsFloatType(f.type)) {
    // Integers are welcome here, so 3 is read as 3.0.
    if (!j.is_number()) throw wrong();
    return Variant(j.get<double>());
  }
  if (IsDateType(f.type)) {
    if (!j.is_string()) throw wrong();
    const std::optional<base::TDateTime> v =
        ParsePacketDateTime(DatePattern(f.type), j.get_ref<const std::string&>());
    if (!v) throw wrong();
    return Variant::FromDateTime(*v);
  }
  if (f.type == PacketFieldType::kBoolean) {
    if (!j.is_boolean()) throw wrong();
    return Variant(j.get<bool>());
  }
  if (!j.is_array()) throw wrong();
  // kAdt and kArray hold exactly one value per child definition, which ReadValues enforces. Only a
  // kDataSet goes on to the loop, where each element is a whole row.
  if (f.type != PacketFieldType::kDataSet) return Variant(ReadValues(f.children, j));
  base::VariantArray rows;
  for (const Json& row : j) {
    // Detail rows count against the same limit as top-level ones, so nesting cannot be used to
    // exceed it.
    CountRow();
    rows.emplace_back(ReadValues(f.children, row));
  }
  return Variant(std::move(rows));
}

PacketValues Reader::ReadValues(const std::vector<PacketField>& fields, const Json& values) {
  // The count must match exactly. Values have no names here, so a missing or surplus one could
  // shift the rest onto the wrong fields.
  if (!values.is_array() || values.size() != fields.size()) {
    throw EDataPacketError("A row holds " + Describe(values) + " instead of " +
                           std::to_string(fields.size()) + " values");
  }
  PacketValues out;
  out.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    try {
      out.push_back(ReadValue(fields[i], values[i]));
    } catch (const EDataPacketError& e) {
      // Each nesting level adds its own prefix, so a bad detail value reads like "Field 'Lines':
      // Field 'Qty': "x" is not a valid int32 value", and Read puts the row number in front.
      throw EDataPacketError("Field '" + fields[i].name + "': " + e.Message());
    }
  }
  return out;
}

PacketValues Reader::ReadChangedValues(const std::vector<PacketField>& fields, const Json& values) {
  if (!values.is_object()) {
    throw EDataPacketError("The values of a modified row are not an object of changed columns");
  }
  // Columns the object does not name keep this unassigned value, which is what RowJson tests for
  // when it writes the row again.
  PacketValues out(fields.size());  // unassigned
  std::vector<bool> seen(fields.size(), false);
  for (auto it = values.begin(); it != values.end(); ++it) {
    const std::string name = base::Utf8ToAnsi(it.key());
    std::size_t i = 0;
    while (i < fields.size() && !base::SameText(fields[i].name, name)) ++i;
    if (i == fields.size()) throw EDataPacketError("The column '" + name + "' names no field");
    // Names match without regard to case, so "Qty" and "QTY" are two JSON members but one field.
    // Without this test the later one would overwrite the earlier.
    if (seen[i]) throw EDataPacketError("Field '" + fields[i].name + "' appears twice");
    seen[i] = true;
    try {
      out[i] = ReadValue(fields[i], it.value());
    } catch (const EDataPacketError& e) {
      throw EDataPacketError("Field '" + fields[i].name + "': " + e.Message());
    }
  }
  return out;
}

PacketRow Reader::ReadRow(const std::vector<PacketField>& fields, const Json& j) {
  CountRow();
  PacketRow row;
  if (j.is_array()) {
    // A bare array names no state, so the row keeps the one a new PacketRow starts with.
    row.values = ReadValues(fields, j);
    return row;
  }
  if (!j.is_object()) throw EDataPacketError("is neither an array of values nor an object");
  CheckMembers(j, {"state", "values"}, "The row");
  const Json& state = Member(j, "state", "The row");
  bool known = false;
  for (const StateName& s : kStateNames) {
    // A state that is not a string simply equals none of the names and is reported as unknown
    // below.
    if (state == s.name) row.state = s.state, known = true;
  }
  if (!known) throw EDataPacketError("has the unknown state " + Describe(state));
  const Json& values = Member(j, "values", "The row");
  row.values = row.state == RowState::kModified ? ReadChangedValues(fields, values)
                                                : ReadValues(fields, values);
  return row;
}

DataPacket Reader::Read(const Json& root) {
  if (!root.is_object()) throw EDataPacketError("The JSON data packet is not an object");
  CheckMembers(root,
               {"format", "version", "delta", "lcid", "params", "fields", "rows", "changeLog"},
               "The data packet");
  if (Member(root, "format", "The data packet") != kFormatName) {
    throw EDataPacketError("The JSON document is not a data packet");
  }
  const Json& version = Member(root, "version", "The data packet");
  if (version != kFormatVersion) {
    throw EDataPacketError("The data packet has the unsupported version " + Describe(version));
  }
  DataPacket packet;
  // The fields must be in the packet before the rows are read, since ReadRow below takes its
  // definitions from packet.Fields().
  packet.SetFields(ReadFields(Member(root, "fields", "The data packet"), 0));
  packet.SetDelta(Flag(root, "delta", "The data packet"));
  if (const auto lcid = root.find("lcid"); lcid != root.end()) {
    // The upper bound is the largest 32-bit signed integer, so the conversion to std::int32_t
    // below cannot lose bits.
    if (!lcid->is_number_integer() || lcid->get<std::int64_t>() < 0 ||
        lcid->get<std::int64_t>() > 0x7FFFFFFF) {
      throw EDataPacketError("The LCID " + Describe(*lcid) + " is not a locale identifier");
    }
    packet.SetLcid(lcid->get<std::int32_t>());
  }
  if (const auto params = root.find("params"); params != root.end()) {
    if (!params->is_object()) throw EDataPacketError("The packet parameters are not an object");
    for (auto it = params->begin(); it != params->end(); ++it) {
      if (!it.value().is_string()) {
        throw EDataPacketError("The packet parameter '" + base::Utf8ToAnsi(it.key()) +
                               "' is not a string");
      }
      packet.AddParam(base::Utf8ToAnsi(it.key()), base::Utf8ToAnsi(it.value().get<std::string>()));
    }
  }
  const Json& rows_json = Member(root, "rows", "The data packet");
  if (!rows_json.is_array()) throw EDataPacketError("The rows of the data packet are not an array");
  std::vector<PacketRow> rows;
  // Capped by the limit, so an oversized array does not reserve memory for rows that CountRow is
  // going to refuse.
  rows.reserve(std::min(rows_json.size(), limits_.max_rows));
  for (const Json& j : rows_json) {
    try {
      rows.push_back(ReadRow(packet.Fields(), j));
    } catch (const EDataPacketError& e) {
      // Rows in messages count from one: when the third row fails, two are stored, and the message
      // says "Row 3".
      throw EDataPacketError("Row " + std::to_string(rows.size() + 1) + ": " + e.Message());
    }
  }
  std::vector<ChangeRecord> changes;
  if (const auto log = root.find("changeLog"); log != root.end()) {
    if (!log->is_array()) throw EDataPacketError("The change log is not an array");
    for (const Json& entry : *log) {
      const std::string where = "Change record " + std::to_string(changes.size() + 1);
      if (!entry.is_object()) throw EDataPacketError(where + " is not an object");
      CheckMembers(entry, {"kind", "old", "new"}, where);
      const Json& kind = Member(entry, "kind", where);
      ChangeRecord record;
      bool known = false;
      for (const KindName& k : kKindNames) {
        if (kind == k.name) record.kind = k.kind, known = true;
      }
      if (!known) throw EDataPacketError(where + " has the unknown kind " + Describe(kind));
      // Checked against the rows just read, which is why the log is handled after them. These
      // indexes count from zero, unlike the row numbers in messages. An omitted member leaves the
      // record's initial value in place.
      if (entry.contains("old")) record.old_row = RowIndex(entry["old"], rows.size(), where);
      if (entry.contains("new")) record.new_row = RowIndex(entry["new"], rows.size(), where);
      changes.push_back(record);
    }
  }
  // Rows and log are handed over together because the records refer to positions in exactly this
  // list of rows.
  packet.SetRows(std::move(rows), std::move(changes));
  return packet;
}

}  // namespace

Json DataPacketToJsonValue(const DataPacket& packet) {
  // The ordered JSON type keeps members in the order they are added, so the text always begins
  // with the format and version.
  Json j = Json::object();
  j["format"] = kFormatName;
  j["version"] = kFormatVersion;
  if (packet.IsDelta()) j["delta"] = true;
  if (packet.Lcid()) j["lcid"] = *packet.Lcid();
  if (!packet.Params().empty()) {
    Json params = Json::object();
    for (const PacketParam& p : packet.Params()) {
      params[base::AnsiToUtf8(p.name)] = base::AnsiToUtf8(p.value);
    }
    j["params"] = std::move(params);
  }
  Json fields = Json::array();
  for (const PacketField& f : packet.Fields()) fields.push_back(FieldJson(f));
  // Written even when empty, as are the rows, because the reader requires both members. The change
  // log is optional and is left out when it has no records.
  j["fields"] = std::move(fields);
  Json rows = Json::array();
  for (const PacketRow& row : packet.Rows()) rows.push_back(RowJson(packet.Fields(), row));
  j["rows"] = std::move(rows);
  if (!packet.Changes().empty()) {
    Json log = Json::array();
    for (const ChangeRecord& c : packet.Changes()) {
      Json entry = Json::object();
      for (const KindName& k : kKindNames) {
        if (k.kind == c.kind) entry["kind"] = k.name;
      }
      // kNoRow is a marker, not a position, so it is expressed by leaving the member out; the
      // reader would look for a row of that number.
      if (c.old_row != kNoRow) entry["old"] = c.old_row;
      if (c.new_row != kNoRow) entry["new"] = c.new_row;
      log.push_back(std::move(entry));
    }
    j["changeLog"] = std::move(log);
  }
  return j;
}

std::string DataPacketToJson(const DataPacket& packet) {
  // dump without arguments writes compact text and throws on invalid UTF-8, which is why texts
  // pass through AnsiToUtf8 on their way into the tree.
  return DataPacketToJsonValue(packet).dump();
}

DataPacket DataPacketFromJsonValue(const Json& json, const PacketLimits& limits) {
  // There is no text to measure here, so max_input_bytes does not apply; the row, field, depth and
  // value limits still do.
  return Reader(limits).Read(json);
}

DataPacket DataPacketFromJson(std::string_view json, const PacketLimits& limits) {
  // Tested before parsing, because the parsed tree takes more memory than the text.
  if (json.size() > limits.max_input_bytes) {
    throw EDataPacketError("The data packet is larger than " +
                           std::to_string(limits.max_input_bytes) + " bytes");
  }
  // Each level of field nesting adds two levels of JSON (an array and an object).
  const int max_json_depth = static_cast<int>(2 * limits.max_depth + 6);
  // The parser calls this as it goes, so the throw stops it at the first level too deep, before
  // the rest is built. With the default max_depth of 8 the bound is 2 * 8 + 6 = 22 levels.
  // Returning true keeps the parsed element.
  const Json::parser_callback_t bound_depth = [&](int depth, Json::parse_event_t, Json&) {
    if (depth > max_json_depth) {
      throw EDataPacketError("The JSON data packet nests deeper than " +
                             std::to_string(max_json_depth) + " levels");
    }
    return true;
  };
  Json root;
  try {
    root = Json::parse(json.begin(), json.end(), bound_depth);
  } catch (const Json::exception& e) {
    // Syntax errors, and numbers beyond a double ("1e999"), which the parser reports apart.
    throw EDataPacketError(std::string("Malformed JSON data packet: ") + e.what());
  }
  return DataPacketFromJsonValue(root, limits);
}

}  // namespace platform::broker
