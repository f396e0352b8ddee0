/*
 * Describes the packet field types and decides whether a field definition is well formed. One
 * table links each type to its name and serves lookups in both directions, as well as the test for
 * unknown types. The small predicates group types by the kind of value or attribute they have, and
 * CheckFieldDefinition uses two of them to settle which of size, decimals and children a field may
 * carry. It calls itself for child fields and relies on FindDuplicateName for clashes among them.
 */
#include "platform/broker/packet/packet_field.h"

#include <iterator>
#include <unordered_set>

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;

struct TypeName {
  PacketFieldType type;
  const char* name;
};

// In enumeration order, so that the table can be indexed by the type.
constexpr TypeName kTypeNames[] = {
    {PacketFieldType::kString, "string"},
    {PacketFieldType::kFixedChar, "fixedChar"},
    {PacketFieldType::kWideString, "wideString"},
    {PacketFieldType::kGuid, "guid"},
    {PacketFieldType::kInt16, "int16"},
    {PacketFieldType::kUInt16, "uint16"},
    {PacketFieldType::kInt32, "int32"},
    {PacketFieldType::kInt64, "int64"},
    {PacketFieldType::kAutoInc, "autoInc"},
    {PacketFieldType::kBoolean, "boolean"},
    {PacketFieldType::kFloat, "float"},
    {PacketFieldType::kCurrency, "currency"},
    {PacketFieldType::kBcd, "bcd"},
    {PacketFieldType::kDate, "date"},
    {PacketFieldType::kTime, "time"},
    {PacketFieldType::kDateTime, "dateTime"},
    {PacketFieldType::kBytes, "bytes"},
    {PacketFieldType::kVarBytes, "varBytes"},
    {PacketFieldType::kBlob, "blob"},
    {PacketFieldType::kGraphic, "graphic"},
    {PacketFieldType::kMemo, "memo"},
    {PacketFieldType::kWideMemo, "wideMemo"},
    {PacketFieldType::kAdt, "adt"},
    {PacketFieldType::kArray, "array"},
    {PacketFieldType::kDataSet, "dataSet"},
};
// Catches a type added to the enumeration before kDataSet without a table row. It compares counts
// only, so the order of the rows still has to be kept by hand.
static_assert(std::size(kTypeNames) == static_cast<std::size_t>(PacketFieldType::kDataSet) + 1);

[[noreturn]] void Fail(const PacketField& field, const std::string& what) {
  throw EDataPacketError("Field '" + field.name + "' (" + PacketFieldTypeName(field.type) + ") " +
                         what);
}

}  // namespace

const char* PacketFieldTypeName(PacketFieldType type) {
  const auto index = static_cast<std::size_t>(type);
  // A number beyond the table yields a fixed text instead of a read past its end, so error
  // messages can be built even for a type that is not valid.
  return index < std::size(kTypeNames) ? kTypeNames[index].name : "unknown";
}

std::optional<PacketFieldType> PacketFieldTypeFromName(std::string_view name) {
  for (const TypeName& t : kTypeNames) {
    // The match is exact, letter case included: "fixedChar" is found, "fixedchar" is not.
    if (name == t.name) return t.type;
  }
  return std::nullopt;
}

bool IsCompositeType(PacketFieldType type) {
  return type == PacketFieldType::kAdt || type == PacketFieldType::kArray ||
         type == PacketFieldType::kDataSet;
}

bool IsTextType(PacketFieldType type) {
  switch (type) {
    case PacketFieldType::kString:
    case PacketFieldType::kFixedChar:
    case PacketFieldType::kWideString:
    case PacketFieldType::kGuid:
    case PacketFieldType::kMemo:
    case PacketFieldType::kWideMemo:
      return true;
    default:
      return false;
  }
}

bool IsBinaryType(PacketFieldType type) {
  switch (type) {
    case PacketFieldType::kBytes:
    case PacketFieldType::kVarBytes:
    case PacketFieldType::kBlob:
    case PacketFieldType::kGraphic:
      return true;
    default:
      return false;
  }
}

// What the size means depends on the type: precision for kBcd, the number of elements for kArray,
// a length for the others.
bool HasSize(PacketFieldType type) {
  switch (type) {
    case PacketFieldType::kString:
    case PacketFieldType::kFixedChar:
    case PacketFieldType::kWideString:
    case PacketFieldType::kGuid:
    case PacketFieldType::kBytes:
    case PacketFieldType::kVarBytes:
    case PacketFieldType::kBcd:
    case PacketFieldType::kArray:
      return true;
    default:
      return false;
  }
}

void CheckFieldDefinition(const PacketField& field) {
  if (field.name.empty()) throw EDataPacketError("A field definition has no name");
  // Comes before the rules below, since the predicates would quietly treat an unknown type as a
  // plain one without size or children.
  if (static_cast<std::size_t>(field.type) >= std::size(kTypeNames)) {
    throw EDataPacketError("Field '" + field.name + "' has an unknown type");
  }
  const auto sz = std::to_string(field.size);
  if (field.type == PacketFieldType::kBcd) {
    if (field.size < 1 || field.size > kMaxBcdPrecision) {
      Fail(field, "has precision " + sz + "; it must lie between 1 and " +
                      std::to_string(kMaxBcdPrecision));
    }
    // Decimals count within the precision, so they may equal it but not exceed it: precision 4
    // allows 0 to 4 decimals.
    if (field.decimals < 0 || field.decimals > field.size) {
      Fail(field, "has " + std::to_string(field.decimals) + " decimals for precision " + sz);
    }
  } else if (field.decimals != 0) {
    Fail(field, "cannot have decimals");
  }
  if (field.type == PacketFieldType::kArray) {
    // An array has one child definition per element, so a size of 3 needs exactly three children.
    // The general size limit is not applied to it.
    if (field.size != static_cast<int>(field.children.size())) {
      Fail(field, "declares " + sz + " elements but has " + std::to_string(field.children.size()) +
                      " element fields");
    }
  } else if (HasSize(field.type) && field.type != PacketFieldType::kBcd) {
    if (field.size < 1 || field.size > kMaxFieldSize) {
      Fail(field,
           "has size " + sz + "; it must lie between 1 and " + std::to_string(kMaxFieldSize));
    }
  } else if (!HasSize(field.type) && field.size != 0) {
    Fail(field, "cannot have a size");
  }
  if (!IsCompositeType(field.type)) {
    if (!field.children.empty()) Fail(field, "cannot have child fields");
    return;
  }
  // Also refuses an array of size 0, which passes the count test above because it has no children
  // either.
  if (field.children.empty()) Fail(field, "needs at least one child field");
  // Each child obeys the same rules at every depth. Names need to be unique only among siblings,
  // so a child may share a name with its parent.
  for (const PacketField& child : field.children) CheckFieldDefinition(child);
  if (const std::string* twice = FindDuplicateName(field.children)) {
    Fail(field, "has two child fields named '" + *twice + "'");
  }
}

// Names are upper-cased before they enter the set, so those differing only in case collide. The
// result is the later of the two: for "Id", "Name", "ID" it points to "ID". It points into the
// caller's vector and must not outlive it.
const std::string* FindDuplicateName(const std::vector<PacketField>& fields) {
  std::unordered_set<std::string> seen;
  for (const PacketField& f : fields) {
    if (!seen.insert(base::UpperCase(f.name)).second) return &f.name;
  }
  return nullptr;
}

}  // namespace platform::broker
