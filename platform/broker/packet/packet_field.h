// Field definitions of a data packet: the packet's own description of a column, independent
// of the dataset framework. A provider maps its field types onto PacketFieldType when it
// packs a dataset, and a client dataset maps them back when it loads one.
//
// Types, the value kind a row carries for them, and what `size` means:
//
//   type         value kind  size                       framework types it carries
//   kString      text        width in characters (>=1)  ftString
//   kFixedChar   text        width in characters (>=1)  ftFixedChar
//   kWideString  text        width in characters (>=1)  ftWideString
//   kGuid        text        width in characters (>=1)  ftGuid ("{XXXXXXXX-...}", 38)
//   kInt16       integer     -                          ftSmallint
//   kUInt16      integer     -                          ftWord
//   kInt32       integer     -                          ftInteger
//   kInt64       integer     -                          ftLargeint
//   kAutoInc     integer     -                          ftAutoInc (32 bits)
//   kBoolean     Boolean     -                          ftBoolean
//   kFloat       float       -                          ftFloat
//   kCurrency    float       -                          ftCurrency
//   kBcd         float       precision 1..32            ftBCD (`decimals` = scale)
//   kDate        date-time   -                          ftDate (whole days)
//   kTime        date-time   -                          ftTime (fraction of a day, 0 <= t < 1)
//   kDateTime    date-time   -                          ftDateTime
//   kBytes       bytes       width in bytes (>=1)       ftBytes
//   kVarBytes    bytes       width in bytes (>=1)       ftVarBytes
//   kBlob        bytes       -                          ftBlob, ftTypedBinary, ftOraBlob,
//                                                       ftParadoxOle, ftDBaseOle, ftFmtMemo
//   kGraphic     bytes       -                          ftGraphic
//   kMemo        text        -                          ftMemo, ftOraClob
//   kWideMemo    text        -                          (none; wide memos of other writers)
//   kAdt         array       -                          ftADT: one value per child field
//   kArray       array       element count              ftArray: one value per child field
//   kDataSet     array       -                          ftDataSet: the detail rows, each an
//                                                       array of child values
//
// Texts of every kind are Windows-1252 inside the server, wide ones included: a wide
// character outside the code page arrives as '?', as everywhere else at the edges.
// ftVariant, ftInterface, ftIDispatch, ftReference, ftCursor and ftUnknown have no packet
// type; a provider leaves such fields out of its packets. ftTimeStamp and ftFMTBcd have no
// field class, but should a provider meet them they travel as kDateTime and kBcd.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::broker {

enum class PacketFieldType : std::uint8_t {
  kString,
  kFixedChar,
  kWideString,
  kGuid,
  kInt16,
  kUInt16,
  kInt32,
  kInt64,
  kAutoInc,
  kBoolean,
  kFloat,
  kCurrency,
  kBcd,
  kDate,
  kTime,
  kDateTime,
  kBytes,
  kVarBytes,
  kBlob,
  kGraphic,
  kMemo,
  kWideMemo,
  kAdt,
  kArray,
  kDataSet,
};

// Largest `size` a field may declare (characters or bytes); larger values are memos/blobs.
inline constexpr int kMaxFieldSize = 1 << 20;
// Largest precision of a kBcd field.
inline constexpr int kMaxBcdPrecision = 32;

struct PacketField {
  std::string name;
  PacketFieldType type = PacketFieldType::kString;
  int size = 0;      // see the table above; 0 for the types without a size
  int decimals = 0;  // kBcd only: digits after the decimal point, 0..size
  bool required = false;
  bool read_only = false;
  bool hidden = false;
  std::vector<PacketField> children;  // kAdt, kArray and kDataSet only, at least one

  bool operator==(const PacketField&) const = default;
};

// The name of a type in the native encoding ("string", "int32", "dateTime", ...).
const char* PacketFieldTypeName(PacketFieldType type);
// The type of such a name (exact spelling), or nothing.
std::optional<PacketFieldType> PacketFieldTypeFromName(std::string_view name);

bool IsCompositeType(PacketFieldType type);  // kAdt, kArray, kDataSet
bool IsTextType(PacketFieldType type);       // carried as text values
bool IsBinaryType(PacketFieldType type);     // carried as bytes values
bool HasSize(PacketFieldType type);          // declares a width (or precision, element count)

// Checks one definition and its children, recursively.
// THROWS EDataPacketError naming the field when its name is empty, its size or decimals do
// not suit its type, it has children it cannot have (or none it needs), or two children
// share a name (names compare without regard to case).
void CheckFieldDefinition(const PacketField& field);

// The name of the second of two fields whose names differ only in letter case (or not at
// all), or null when every name is unique.
const std::string* FindDuplicateName(const std::vector<PacketField>& fields);

}  // namespace platform::broker
