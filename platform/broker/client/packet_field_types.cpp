/*
 * Translates between dataset field types and the fields and values of a data packet.
 * PacketFieldsOf walks the field definitions, nested ones included, and builds packet fields;
 * DescribeFieldDefs does the reverse and refills a definition list. PacketValueOf brings a single
 * value into the form its packet field carries. FitTextWidths then gives text fields without a
 * declared size a width taken from such converted values, so it belongs after the conversion.
 */
#include "platform/broker/client/packet_field_types.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/data/db_errors.h"

namespace platform::broker {
namespace {

using base::Variant;
using base::VariantKind;
using data::TFieldType;
using PT = PacketFieldType;

// Marks a field type that has no packet form; PacketTypeOf passes it on as an empty result.
constexpr std::optional<PT> kNone = std::nullopt;

// Indexed by TFieldType.
constexpr std::array<std::optional<PT>, data::kFieldTypeCount> kPacketTypes = {
    kNone,            // ftUnknown
    PT::kString,      // ftString
    PT::kInt16,       // ftSmallint
    PT::kInt32,       // ftInteger
    PT::kUInt16,      // ftWord
    PT::kBoolean,     // ftBoolean
    PT::kFloat,       // ftFloat
    PT::kCurrency,    // ftCurrency
    PT::kBcd,         // ftBCD
    PT::kDate,        // ftDate
    PT::kTime,        // ftTime
    PT::kDateTime,    // ftDateTime
    PT::kBytes,       // ftBytes
    PT::kVarBytes,    // ftVarBytes
    PT::kAutoInc,     // ftAutoInc
    PT::kBlob,        // ftBlob
    PT::kMemo,        // ftMemo
    PT::kGraphic,     // ftGraphic
    PT::kBlob,        // ftFmtMemo
    PT::kBlob,        // ftParadoxOle
    PT::kBlob,        // ftDBaseOle
    PT::kBlob,        // ftTypedBinary
    kNone,            // ftCursor
    PT::kFixedChar,   // ftFixedChar
    PT::kWideString,  // ftWideString
    PT::kInt64,       // ftLargeint
    PT::kAdt,         // ftADT
    PT::kArray,       // ftArray
    kNone,            // ftReference
    kNone,            // ftDataSet
    PT::kBlob,        // ftOraBlob
    PT::kMemo,        // ftOraClob
    kNone,            // ftVariant
    kNone,            // ftInterface
    kNone,            // ftIDispatch
    PT::kGuid,        // ftGuid
    PT::kDateTime,    // ftTimeStamp
    PT::kBcd,         // ftFMTBcd
};

// Width of a GUID's text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr int kGuidWidth = 38;
// Digits of a BCD column that declares none.
constexpr int kDefaultBcdPrecision = 18;

}  // namespace

std::optional<PacketFieldType> PacketTypeOf(TFieldType type) {
  // The table is read by the enum's numeric value, so its entries must stay in the order of
  // TFieldType. A value past the end is reported as having no packet form instead of being read.
  if (static_cast<int>(type) >= data::kFieldTypeCount) return std::nullopt;
  return kPacketTypes[type];
}

// Not an exact inverse of PacketTypeOf, since several field types share a packet type. ftOraClob
// goes out as kMemo and returns as ftMemo, ftTimeStamp returns as ftDateTime, and ftFMTBcd as
// ftBCD.
std::optional<TFieldType> FieldTypeOf(PacketFieldType type) {
  switch (type) {
    case PT::kString: return data::ftString;
    case PT::kFixedChar: return data::ftFixedChar;
    case PT::kWideString: return data::ftWideString;
    case PT::kGuid: return data::ftGuid;
    case PT::kInt16: return data::ftSmallint;
    case PT::kUInt16: return data::ftWord;
    case PT::kInt32: return data::ftInteger;
    case PT::kInt64: return data::ftLargeint;
    case PT::kAutoInc: return data::ftAutoInc;
    case PT::kBoolean: return data::ftBoolean;
    case PT::kFloat: return data::ftFloat;
    case PT::kCurrency: return data::ftCurrency;
    case PT::kBcd: return data::ftBCD;
    case PT::kDate: return data::ftDate;
    case PT::kTime: return data::ftTime;
    case PT::kDateTime: return data::ftDateTime;
    case PT::kBytes: return data::ftBytes;
    case PT::kVarBytes: return data::ftVarBytes;
    case PT::kBlob: return data::ftBlob;
    case PT::kGraphic: return data::ftGraphic;
    case PT::kMemo:
    case PT::kWideMemo: return data::ftMemo;
    case PT::kAdt: return data::ftADT;
    case PT::kArray: return data::ftArray;
    // A nested dataset has no field type here, which makes DescribeFieldDef raise an error.
    case PT::kDataSet: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PacketField> PacketFieldOf(const std::string& name, TFieldType type, int size,
                                         int precision, bool required, bool read_only,
                                         const std::vector<PacketField>& children) {
  const std::optional<PT> packet_type = PacketTypeOf(type);
  if (!packet_type) return std::nullopt;
  PacketField field;
  field.name = name;
  field.type = *packet_type;
  field.required = required;
  field.read_only = read_only;
  switch (*packet_type) {
    case PT::kString:
    case PT::kFixedChar:
    case PT::kWideString:
    case PT::kBytes:
    // A negative size becomes 0, which for the text types means undeclared: FitTextWidths later
    // replaces it.
    case PT::kVarBytes: field.size = std::max(size, 0); break;
    case PT::kGuid: field.size = size > 0 ? size : kGuidWidth; break;
    case PT::kBcd:
      // A BCD definition keeps its scale in size, while the packet field keeps the digits there.
      // Precision 10 with size 4 gives size 10 and decimals 4; precision 0 with size 25 gives 18
      // and 18, as the scale cannot exceed the digits.
      field.size = precision > 0 ? precision : kDefaultBcdPrecision;
      field.decimals = std::clamp(size, 0, field.size);
      break;
    // The length of an array is its number of children; the size passed in is ignored.
    case PT::kArray: field.size = static_cast<int>(children.size()); break;
    default: break;
  }
  if (IsCompositeType(*packet_type)) field.children = children;
  return field;
}

namespace {

// Converts children before their parent. A child without a packet form makes the whole definition
// fail, at any depth, and PacketFieldsOf then names the outermost field in its error.
std::optional<PacketField> PacketFieldOfDef(const data::TFieldDef& def) {
  std::vector<PacketField> children;
  for (int i = 0; i < def.ChildDefs().Count(); ++i) {
    std::optional<PacketField> child = PacketFieldOfDef(def.ChildDefs()[i]);
    if (!child) return std::nullopt;
    children.push_back(std::move(*child));
  }
  return PacketFieldOf(def.Name(), def.DataType(), def.Size(), def.Precision(), def.Required(),
                       def.Attributes().Contains(data::faReadonly), children);
}

void DescribeFieldDef(const PacketField& field, data::TFieldDefs& defs) {
  const std::optional<TFieldType> type = FieldTypeOf(field.type);
  if (!type) {
    data::DatabaseError("Field '" + field.name + "' of type " +
                        PacketFieldTypeName(field.type) + " cannot be loaded");
  }
  int size = 0;
  int precision = 0;
  switch (field.type) {
    case PT::kBcd:
      // Undoes the exchange made in PacketFieldOf: a packet field of size 10 with 4 decimals
      // becomes size 4 and precision 10.
      size = field.decimals;
      precision = field.size;
      break;
    // Size stays 0 because the child definitions added below already give the array's length.
    case PT::kArray: break;
    default: size = HasSize(field.type) ? field.size : 0; break;
  }
  data::TFieldDef& def = defs.Add(field.name, *type, size, field.required);
  def.SetPrecision(precision);
  if (field.read_only) {
    // Works on a copy and sets it back, so the other attributes of the definition are kept.
    data::TFieldAttributes attributes = def.Attributes();
    attributes.Include(data::faReadonly);
    def.SetAttributes(attributes);
  }
  // Children go into the new definition's own list, so nesting of any depth is rebuilt level by
  // level.
  for (const PacketField& child : field.children) DescribeFieldDef(child, def.ChildDefs());
}

}  // namespace

std::vector<PacketField> PacketFieldsOf(const data::TFieldDefs& defs) {
  std::vector<PacketField> fields;
  for (int i = 0; i < defs.Count(); ++i) {
    std::optional<PacketField> field = PacketFieldOfDef(defs[i]);
    if (!field) {
      data::DatabaseError("Field '" + defs[i].Name() + "' cannot be stored in a data packet");
    }
    fields.push_back(std::move(*field));
  }
  return fields;
}

void DescribeFieldDefs(const std::vector<PacketField>& fields, data::TFieldDefs& defs) {
  // The old definitions go first, so when a field cannot be loaded, defs holds only what was added
  // before the error.
  defs.Clear();
  for (const PacketField& field : fields) DescribeFieldDef(field, defs);
}

Variant PacketValueOf(const PacketField& field, const Variant& value) {
  // Comes before the conversions, so a missing value is null for every field type and never
  // becomes an empty text or a zero.
  if (value.IsClear()) return Variant::Null();
  switch (field.type) {
    case PT::kString:
    case PT::kFixedChar:
    case PT::kWideString:
    case PT::kGuid:
    case PT::kMemo:
    case PT::kWideMemo: return value.AsString();
    case PT::kInt16:
    case PT::kUInt16:
    case PT::kInt32:
    case PT::kInt64:
    // The integer types share one 64-bit form; the width is told by the field's type, not by the
    // value.
    case PT::kAutoInc: return value.AsInt64();
    case PT::kBoolean: return value.AsBoolean();
    case PT::kFloat:
    case PT::kCurrency:
    case PT::kBcd: return value.AsFloat();
    // A date-time counts days, with the time of day as the fraction: 45000.75 becomes 45000.
    case PT::kDate: return Variant::FromDateTime(std::trunc(value.AsDateTime()));
    case PT::kTime: {
      const double v = value.AsDateTime();
      // Keeps the fraction alone: 45000.75 gives 0.75. Before day zero the fraction is negative,
      // so fabs turns the -0.25 of -1.25 into 0.25.
      return Variant::FromDateTime(std::fabs(v - std::trunc(v)));
    }
    case PT::kDateTime: return Variant::FromDateTime(value.AsDateTime());
    case PT::kBytes:
    case PT::kVarBytes:
    case PT::kBlob:
    case PT::kGraphic:
      // Text is taken byte for byte, without decoding; other kinds are left to AsBytes.
      if (value.Kind() == VariantKind::kText) {
        const std::string text = value.AsString();
        return base::Bytes(text.begin(), text.end());
      }
      return value.AsBytes();
    case PT::kAdt:
    case PT::kArray: {
      const base::VariantArray& elements = value.AsArray();
      base::VariantArray converted;
      converted.reserve(field.children.size());
      for (std::size_t i = 0; i < field.children.size(); ++i) {
        // The field's children set the length: with three children and two elements the third
        // becomes null, and surplus elements are dropped. Each element is converted by its own
        // child field, so nested composites work too.
        converted.push_back(i < elements.size() ? PacketValueOf(field.children[i], elements[i])
                                                : Variant::Null());
      }
      return converted;
    }
    case PT::kDataSet: return value;
  }
  return value;
}

void FitTextWidths(std::vector<PacketField>& fields, const std::vector<PacketValues>& rows) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    PacketField& field = fields[i];
    const bool sized_text = field.type == PT::kString || field.type == PT::kFixedChar ||
                            field.type == PT::kWideString || field.type == PT::kGuid;
    // A declared size is kept, even if the data is narrower or wider.
    if (!sized_text || field.size > 0) continue;
    // Begins at 1, so a column with no rows, only nulls or only empty texts still gets a usable
    // width rather than the 0 that means undeclared.
    std::size_t width = 1;
    for (const PacketValues& row : rows) {
      if (i < row.size() && row[i].Kind() == VariantKind::kText) {
        // Counts the bytes of the string, not its characters. Values "A", null and "ABCD" give 4.
        width = std::max(width, row[i].AsString().size());
      }
    }
    // The limit is applied before the cast, so a very long text cannot overflow the int.
    field.size = static_cast<int>(std::min<std::size_t>(width, kMaxFieldSize));
  }
}

}  // namespace platform::broker
