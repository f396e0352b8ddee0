/*
 * Translates between packet field types and the fieldtype and SUBTYPE pairs that stand for them in
 * XML. Both directions scan the same table, so a spelling that is written reads back as the type
 * it came from. Two cases are settled before the scan: kVarBytes borrows the spelling of kBytes,
 * and a bare bin.hex is taken for a blob.
 */
#include "platform/broker/packet/packet_xml_types.h"

#include "platform/base/text.h"

namespace platform::broker::xml {
namespace {

// One table row. The first match wins in either direction, so neither a type nor a spelling may
// occur twice.
struct Spelling {
  PacketFieldType type;
  XmlFieldType xml;
};

// kVarBytes has no spelling of its own: it is written as fixed-width bytes and reads back
// as kBytes (FORMAT.md).
constexpr Spelling kSpellings[] = {
    {PacketFieldType::kString, {"string", ""}},
    {PacketFieldType::kFixedChar, {"string", "FixedChar"}},
    {PacketFieldType::kGuid, {"string", "Guid"}},
    {PacketFieldType::kWideString, {"string.uni", ""}},
    {PacketFieldType::kInt16, {"i2", ""}},
    {PacketFieldType::kUInt16, {"ui2", ""}},
    {PacketFieldType::kInt32, {"i4", ""}},
    {PacketFieldType::kAutoInc, {"i4", "Autoinc"}},
    {PacketFieldType::kInt64, {"i8", ""}},
    {PacketFieldType::kBoolean, {"boolean", ""}},
    {PacketFieldType::kFloat, {"r8", ""}},
    {PacketFieldType::kCurrency, {"r8", "Money"}},
    {PacketFieldType::kBcd, {"fixed", ""}},
    {PacketFieldType::kDate, {"date", ""}},
    {PacketFieldType::kTime, {"time", ""}},
    {PacketFieldType::kDateTime, {"dateTime", ""}},
    {PacketFieldType::kBytes, {"bin.hex", ""}},
    {PacketFieldType::kBlob, {"bin.hex", "Binary"}},
    {PacketFieldType::kMemo, {"bin.hex", "Text"}},
    {PacketFieldType::kWideMemo, {"bin.hex", "WideText"}},
    {PacketFieldType::kGraphic, {"bin.hex", "Graphics"}},
    {PacketFieldType::kAdt, {"ADT", ""}},
    {PacketFieldType::kArray, {"array", ""}},
    {PacketFieldType::kDataSet, {"nested", ""}},
};

}  // namespace

XmlFieldType XmlTypeOf(PacketFieldType type) {
  if (type == PacketFieldType::kVarBytes) type = PacketFieldType::kBytes;
  for (const Spelling& s : kSpellings) {
    if (s.type == type) return s.xml;
  }
  // A type without a table row gives an empty spelling, not an error.
  return {"", ""};
}

std::optional<PacketFieldType> PacketTypeOf(std::string_view fieldtype, std::string_view subtype,
                                            bool has_width) {
  // A bin.hex without SUBTYPE and WIDTH has no width to be fixed bytes of: a blob.
  if (base::SameText(fieldtype, "bin.hex") && subtype.empty() && !has_width) {
    return PacketFieldType::kBlob;
  }
  // Both parts must match, in any letter case: "i4" with "AUTOINC" gives kAutoInc, while "i4" with
  // an unknown subtype gives nothing instead of falling back to kInt32.
  for (const Spelling& s : kSpellings) {
    if (base::SameText(fieldtype, s.xml.fieldtype) && base::SameText(subtype, s.xml.subtype)) {
      return s.type;
    }
  }
  return std::nullopt;
}

}  // namespace platform::broker::xml
