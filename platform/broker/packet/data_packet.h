// DataPacket: what the data broker carries between a provider and a client dataset, in a
// Variant: the field definitions of a dataset and its rows, and, when the client has edited
// it, the change log over those rows. A delta (the changes a client sends back to be
// applied) is a packet of the same shape that holds changed rows only.
//
// Rows are kept in their stored order, each with its state:
//   unchanged  a row as the provider packed it
//   original   the values a modified row had before the change (its old values)
//   modified   the changed values of that row; a column the client did not change is
//              unassigned (an empty Variant) and reads as null
//   inserted   a new row (new values only)
//   deleted    a removed row (old values only)
// The change log lists the change records in the order the client made them; a modified
// record names its original row and its modified row, the others one row each.
//
// Every value must suit its field's type (packet_field.h): null fits every field, and
// unassigned fits only the top-level columns of a modified row. Operations that add rows or
// fields check this and leave the packet as it was when they throw.
//
// A DataPacket is a plain value owned by whoever holds it; once put into a Variant it is
// shared immutably, so any thread may read it there. Not safe for concurrent modification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/broker/packet/packet_field.h"

namespace platform::broker {

// The numbers are the row states of the XML format.
enum class RowState : std::uint8_t {
  kUnchanged = 0,
  kOriginal = 1,
  kDeleted = 2,
  kInserted = 4,
  kModified = 8,
};

// The kind of a change record; the numbers are the broker's update kinds.
enum class ChangeKind : std::uint8_t { kModified = 0, kInserted = 1, kDeleted = 2 };

using PacketValues = std::vector<base::Variant>;

struct PacketRow {
  RowState state = RowState::kUnchanged;
  PacketValues values;  // one per field, in field order

  bool operator==(const PacketRow&) const = default;
};

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// One change record: indexes into Rows(). old_row is kNoRow for an insertion, new_row for a
// deletion.
struct ChangeRecord {
  ChangeKind kind = ChangeKind::kModified;
  std::size_t old_row = kNoRow;
  std::size_t new_row = kNoRow;

  bool operator==(const ChangeRecord&) const = default;
};

// A named packet property other than those the packet holds itself (delta, LCID, change
// log), kept as text in its stored order.
struct PacketParam {
  std::string name;
  std::string value;

  bool operator==(const PacketParam&) const = default;
};

class DataPacket final : public base::DataPacketHolder {
 public:
  static constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

  DataPacket() = default;

  // --- Field definitions ---
  // Appends a field.
  // THROWS EDataPacketError when the definition is invalid (CheckFieldDefinition), its name
  // is already taken (without regard to case), or the packet already holds rows.
  void AddField(PacketField field);
  // Replaces every field definition at once, with the same checks.
  void SetFields(std::vector<PacketField> fields);
  const std::vector<PacketField>& Fields() const { return fields_; }
  // The index of the field of that name (without regard to case), or kNoField.
  std::size_t FindField(std::string_view name) const;

  // --- Rows ---
  // Each THROWS EDataPacketError when a row does not have one value per field or a value
  // does not suit its field; AddRow also when the packet is a delta.
  void AddRow(PacketValues values);
  void AddInserted(PacketValues new_values);
  void AddDeleted(PacketValues old_values);
  // Unchanged columns of new_values are unassigned (empty Variants).
  void AddModified(PacketValues old_values, PacketValues new_values);
  // Replaces rows and change log at once, as a reader finds them.
  // THROWS EDataPacketError as above, and when the change log does not name every changed
  // row exactly once, names a row of the wrong state, or names a row that does not exist.
  void SetRows(std::vector<PacketRow> rows, std::vector<ChangeRecord> changes);

  const std::vector<PacketRow>& Rows() const { return rows_; }
  // The change records in the order the client made them.
  const std::vector<ChangeRecord>& Changes() const { return changes_; }

  // --- Packet properties ---
  bool IsDelta() const { return delta_; }
  // THROWS EDataPacketError when marking as a delta a packet that holds unchanged rows.
  void SetDelta(bool delta);
  // The locale identifier the packet's texts were written under, when it carries one.
  std::optional<std::int32_t> Lcid() const { return lcid_; }
  void SetLcid(std::optional<std::int32_t> lcid) { lcid_ = lcid; }
  const std::vector<PacketParam>& Params() const { return params_; }
  // THROWS EDataPacketError when the name is empty, already taken (without regard to case)
  // or one the packet holds itself (CHANGE_LOG, DATASET_DELTA, LCID).
  void AddParam(std::string name, std::string value);

  // Same fields, rows, change log and properties (values compared kind and value).
  friend bool operator==(const DataPacket& a, const DataPacket& b);

 private:
  void AppendRow(RowState state, PacketValues values);

  std::vector<PacketField> fields_;
  std::vector<PacketRow> rows_;
  std::vector<ChangeRecord> changes_;
  bool delta_ = false;
  std::optional<std::int32_t> lcid_;
  std::vector<PacketParam> params_;
};

// Puts a packet into a Variant (shared immutably from then on).
base::Variant PacketToVariant(DataPacket packet);
// The packet a Variant holds.
// THROWS EDataPacketError "Invalid data packet" when it holds anything else.
const DataPacket& PacketFromVariant(const base::Variant& value);

}  // namespace platform::broker
