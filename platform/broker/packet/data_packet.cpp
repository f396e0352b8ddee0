/*
 * Keeps a packet's fields, rows and change log consistent by checking every addition before
 * storing it. The free functions at the top do the checking: CheckRowValues matches a row to the
 * field list by position and hands each value to CheckValue, which recurses through
 * CheckChildValues for nested types, while CheckChangeLog ties change records to row states.
 * Fields must be set before rows, since they cannot change once rows exist. The single-row methods
 * write a row together with its change record; SetRows takes both lists ready-made and checks them
 * against each other. The last two functions move a packet into a Variant and find it again.
 */
#include "platform/broker/packet/data_packet.h"

#include <cmath>
#include <limits>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using base::Variant;
using base::VariantKind;

// Date-times must decode to a calendar date the encodings can write (years 1 to 9999).
bool InCalendarRange(base::TDateTime value) {
  // The condition is negated so that NaN, for which both comparisons are false, is refused as
  // well. DecodeDate then sees only values inside the bounds.
  if (!(value > -693594.0 && value < 2958466.0)) return false;  // 0001-01-01 .. 9999-12-31
  const int year = base::DecodeDate(value).year;
  return year >= 1 && year <= 9999;
}

std::string Where(const PacketField& field) {
  return "Field '" + field.name + "' (" + PacketFieldTypeName(field.type) + ")";
}

[[noreturn]] void WrongKind(const PacketField& field, const Variant& value) {
  throw EDataPacketError(Where(field) + " cannot hold a value of type " +
                         base::VariantKindName(value.Kind()));
}

[[noreturn]] void OutOfRange(const PacketField& field, const std::string& what) {
  throw EDataPacketError(Where(field) + " cannot hold " + what);
}

// Declared ahead because CheckChildValues and CheckValue call each other to follow fields nested
// to any depth.
void CheckValue(const PacketField& field, const Variant& value);

void CheckChildValues(const PacketField& field, const Variant& row) {
  if (row.Kind() != VariantKind::kArray) WrongKind(field, row);
  const base::VariantArray& values = row.AsArray();
  // The counts must agree before the loop, which uses one index for both the values and the child
  // fields.
  if (values.size() != field.children.size()) {
    OutOfRange(field, std::to_string(values.size()) + " values for " +
                          std::to_string(field.children.size()) + " child fields");
  }
  for (std::size_t i = 0; i < values.size(); ++i) CheckValue(field.children[i], values[i]);
}

// The kind is tested before the range, so a float is refused even when its value is whole. For an
// int16 field, 32767 passes and 32768 throws.
void CheckInteger(const PacketField& field, const Variant& value, std::int64_t min,
                  std::int64_t max) {
  if (value.Kind() != VariantKind::kInteger) WrongKind(field, value);
  const std::int64_t v = value.AsInt64();
  if (v < min || v > max) OutOfRange(field, "the value " + std::to_string(v));
}

void CheckValue(const PacketField& field, const Variant& value) {
  // Null is accepted before the type is looked at, so the cases below deal with actual values
  // only. This also lets a nested field be null as a whole.
  if (value.IsNull()) return;
  switch (field.type) {
    case PacketFieldType::kString:
    case PacketFieldType::kFixedChar:
    case PacketFieldType::kWideString:
    case PacketFieldType::kGuid:
    case PacketFieldType::kMemo:
    case PacketFieldType::kWideMemo:
      if (value.Kind() != VariantKind::kText) WrongKind(field, value);
      return;
    case PacketFieldType::kBytes:
    case PacketFieldType::kVarBytes:
    case PacketFieldType::kBlob:
    case PacketFieldType::kGraphic:
      if (value.Kind() != VariantKind::kBytes) WrongKind(field, value);
      return;
    case PacketFieldType::kInt16:
      return CheckInteger(field, value, -32768, 32767);
    case PacketFieldType::kUInt16:
      return CheckInteger(field, value, 0, 65535);
    case PacketFieldType::kInt32:
    case PacketFieldType::kAutoInc:
      return CheckInteger(field, value, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
    case PacketFieldType::kInt64:
      return CheckInteger(field, value, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    case PacketFieldType::kBoolean:
      if (value.Kind() != VariantKind::kBoolean) WrongKind(field, value);
      return;
    case PacketFieldType::kFloat:
    case PacketFieldType::kCurrency:
    case PacketFieldType::kBcd:
      if (value.Kind() != VariantKind::kFloat) WrongKind(field, value);
      // Neither encoding has a text for infinities or NaN.
      if (!std::isfinite(value.AsFloat())) OutOfRange(field, "a value that is not finite");
      return;
    case PacketFieldType::kDate:
    case PacketFieldType::kTime:
    case PacketFieldType::kDateTime: {
      if (value.Kind() != VariantKind::kDateTime) WrongKind(field, value);
      const double v = value.AsDateTime();
      // The three date types share a kind but not a range. A time is a bare fraction of a day: 0.5
      // is noon, while 1.0 is already a date. A date must be a whole number, so 45000.0 passes and
      // 45000.25 does not; a date-time may be either.
      if (field.type == PacketFieldType::kTime) {
        if (!(v >= 0.0 && v < 1.0)) OutOfRange(field, "a date (only a time of day)");
      } else if (!InCalendarRange(v)) {
        OutOfRange(field, "a date outside the years 1 to 9999");
      } else if (field.type == PacketFieldType::kDate && std::trunc(v) != v) {
        OutOfRange(field, "a time of day (only a date)");
      }
      return;
    }
    case PacketFieldType::kAdt:
    case PacketFieldType::kArray:
      return CheckChildValues(field, value);
    case PacketFieldType::kDataSet:
      if (value.Kind() != VariantKind::kArray) WrongKind(field, value);
      // A nested dataset is an array of rows, each itself an array with one value per child field,
      // so it is one level deeper than an adt or array value.
      for (const Variant& row : value.AsArray()) CheckChildValues(field, row);
      return;
  }
  // Reached only when the type is none of the enumerators, since every case above returns or
  // throws.
  WrongKind(field, value);
}

void CheckRowValues(const std::vector<PacketField>& fields, RowState state,
                    const PacketValues& values) {
  // Values are paired with fields by position below, so a row of the wrong length is refused
  // before any element is read.
  if (values.size() != fields.size()) {
    throw EDataPacketError("A row has " + std::to_string(values.size()) + " values for " +
                           std::to_string(fields.size()) + " fields");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Unassigned marks an unchanged column of a modified row and nothing else.
    if (values[i].IsEmpty() && state == RowState::kModified) continue;
    if (values[i].IsEmpty()) {
      throw EDataPacketError(Where(fields[i]) +
                             " is unassigned in a row that is not a modified row");
    }
    CheckValue(fields[i], values[i]);
  }
}

// A RowState can be cast from any small number, and the valid ones have gaps: 3, for example, is
// no state.
bool IsKnownState(RowState state) {
  switch (state) {
    case RowState::kUnchanged:
    case RowState::kOriginal:
    case RowState::kDeleted:
    case RowState::kInserted:
    case RowState::kModified:
      return true;
  }
  return false;
}

// The state a change record of this kind expects of its old and its new row.
RowState OldRowState(ChangeKind kind) {
  // An insertion would come out as kDeleted here, so the caller asks HasOldRow first; NewRowState
  // depends on HasNewRow in the same way.
  return kind == ChangeKind::kModified ? RowState::kOriginal : RowState::kDeleted;
}
RowState NewRowState(ChangeKind kind) {
  return kind == ChangeKind::kModified ? RowState::kModified : RowState::kInserted;
}
bool HasOldRow(ChangeKind kind) { return kind != ChangeKind::kInserted; }
bool HasNewRow(ChangeKind kind) { return kind != ChangeKind::kDeleted; }

// Works in two passes. The first lets each record claim its rows, marking them in named; the
// second looks for changed rows left unclaimed. Together they give each changed row exactly one
// record. An original row at 0 and a modified row at 1, for instance, need one modified record
// with old_row 0 and new_row 1.
void CheckChangeLog(const std::vector<PacketRow>& rows, const std::vector<ChangeRecord>& changes) {
  std::vector<bool> named(rows.size(), false);
  const auto claim = [&](std::size_t change, std::size_t row, RowState expected) {
    const std::string which = "Change record " + std::to_string(change + 1);
    // The bound is tested before rows and named are indexed. It also catches a record that lacks a
    // row it needs, because kNoRow is the largest size_t.
    if (row >= rows.size()) throw EDataPacketError(which + " names a row that does not exist");
    if (rows[row].state != expected) {
      throw EDataPacketError(which + " names row " + std::to_string(row + 1) +
                             ", which is not a row of the state it needs");
    }
    if (named[row]) {
      throw EDataPacketError(which + " names row " + std::to_string(row + 1) +
                             ", which another change record names already");
    }
    named[row] = true;
  };
  for (std::size_t c = 0; c < changes.size(); ++c) {
    const ChangeRecord& r = changes[c];
    // Must precede HasOldRow and HasNewRow, which would both answer true for an unknown kind.
    if (r.kind != ChangeKind::kModified && r.kind != ChangeKind::kInserted &&
        r.kind != ChangeKind::kDeleted) {
      throw EDataPacketError("Change record " + std::to_string(c + 1) + " has an unknown kind");
    }
    if (HasOldRow(r.kind)) {
      claim(c, r.old_row, OldRowState(r.kind));
    } else if (r.old_row != kNoRow) {
      throw EDataPacketError("Change record " + std::to_string(c + 1) +
                             " is an insertion with old values");
    }
    if (HasNewRow(r.kind)) {
      claim(c, r.new_row, NewRowState(r.kind));
    } else if (r.new_row != kNoRow) {
      throw EDataPacketError("Change record " + std::to_string(c + 1) +
                             " is a deletion with new values");
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Unchanged rows need no record, and none can claim one, since no record kind expects that
    // state.
    if (rows[i].state != RowState::kUnchanged && !named[i]) {
      throw EDataPacketError("Row " + std::to_string(i + 1) +
                             " is a changed row that no change record names");
    }
  }
}

// True only if such a row is found, so a packet without rows can be marked as a delta.
bool HasUnchangedRows(const std::vector<PacketRow>& rows) {
  for (const PacketRow& row : rows) {
    if (row.state == RowState::kUnchanged) return true;
  }
  return false;
}

}  // namespace

void DataPacket::AddField(PacketField field) {
  // Works on a copy so that SetFields checks the whole list, the new field included, and fields_
  // stays as it was if a check throws.
  std::vector<PacketField> fields = fields_;
  fields.push_back(std::move(field));
  SetFields(std::move(fields));
}

void DataPacket::SetFields(std::vector<PacketField> fields) {
  // Stored rows were checked against the current fields by position, so changing the fields would
  // leave them unverified.
  if (!rows_.empty()) {
    throw EDataPacketError("Cannot change the fields of a data packet that holds rows");
  }
  for (const PacketField& f : fields) CheckFieldDefinition(f);
  // Looks at the top level only; names among child fields are compared inside
  // CheckFieldDefinition. The pointer refers into fields, so it is used before the move below.
  if (const std::string* twice = FindDuplicateName(fields)) {
    throw EDataPacketError("Duplicate field name '" + *twice + "'");
  }
  fields_ = std::move(fields);
}

std::size_t DataPacket::FindField(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (base::SameText(fields_[i].name, name)) return i;
  }
  return kNoField;
}

void DataPacket::AppendRow(RowState state, PacketValues values) {
  CheckRowValues(fields_, state, values);
  rows_.push_back(PacketRow{state, std::move(values)});
}

void DataPacket::AddRow(PacketValues values) {
  if (delta_) throw EDataPacketError("A delta holds changed rows only");
  AppendRow(RowState::kUnchanged, std::move(values));
}

void DataPacket::AddInserted(PacketValues new_values) {
  // Space for the record is taken first, so that once the row is stored, adding its record cannot
  // fail for lack of memory and leave a changed row without one.
  changes_.reserve(changes_.size() + 1);
  AppendRow(RowState::kInserted, std::move(new_values));
  // AppendRow has just put the row at the end, so its index is the new size less one.
  changes_.push_back({ChangeKind::kInserted, kNoRow, rows_.size() - 1});
}

void DataPacket::AddDeleted(PacketValues old_values) {
  changes_.reserve(changes_.size() + 1);
  AppendRow(RowState::kDeleted, std::move(old_values));
  changes_.push_back({ChangeKind::kDeleted, rows_.size() - 1, kNoRow});
}

void DataPacket::AddModified(PacketValues old_values, PacketValues new_values) {
  // Both rows are checked and all space is reserved before anything is stored, so a failure cannot
  // leave an original row without its modified partner.
  CheckRowValues(fields_, RowState::kOriginal, old_values);
  CheckRowValues(fields_, RowState::kModified, new_values);
  changes_.reserve(changes_.size() + 1);
  rows_.reserve(rows_.size() + 2);
  rows_.push_back(PacketRow{RowState::kOriginal, std::move(old_values)});
  rows_.push_back(PacketRow{RowState::kModified, std::move(new_values)});
  // The pair occupies the last two places: with three rows beforehand, the original is at index 3
  // and the modified row at 4.
  changes_.push_back({ChangeKind::kModified, rows_.size() - 2, rows_.size() - 1});
}

// All checks run on the arguments, and the members are assigned only at the end, so a throw leaves
// the old rows and change log in place.
void DataPacket::SetRows(std::vector<PacketRow> rows, std::vector<ChangeRecord> changes) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsKnownState(rows[i].state)) {
      throw EDataPacketError("Row " + std::to_string(i + 1) + " has an unknown state " +
                             std::to_string(static_cast<int>(rows[i].state)));
    }
    // CheckRowValues knows the field but not the row, so its message is rethrown with the row's
    // number, counted from 1, in front.
    try {
      CheckRowValues(fields_, rows[i].state, rows[i].values);
    } catch (const EDataPacketError& e) {
      throw EDataPacketError("Row " + std::to_string(i + 1) + ": " + e.Message());
    }
  }
  if (delta_ && HasUnchangedRows(rows)) {
    throw EDataPacketError("A delta holds changed rows only");
  }
  CheckChangeLog(rows, changes);
  rows_ = std::move(rows);
  changes_ = std::move(changes);
}

void DataPacket::SetDelta(bool delta) {
  // Together with the checks in AddRow and SetRows, this keeps unchanged rows out of a delta
  // whether the flag is set before or after the rows. Clearing the flag is always allowed.
  if (delta && HasUnchangedRows(rows_)) {
    throw EDataPacketError("A delta holds changed rows only");
  }
  delta_ = delta;
}

void DataPacket::AddParam(std::string name, std::string value) {
  if (name.empty()) throw EDataPacketError("A packet parameter has no name");
  // These properties have their own members or are derived from them; a parameter of the same name
  // would give the packet two answers for one property.
  for (const char* own : {"CHANGE_LOG", "DATASET_DELTA", "LCID"}) {
    if (base::SameText(name, own)) {
      throw EDataPacketError("The packet parameter " + name + " is held by the packet itself");
    }
  }
  for (const PacketParam& p : params_) {
    if (base::SameText(p.name, name)) {
      throw EDataPacketError("Duplicate packet parameter '" + name + "'");
    }
  }
  params_.push_back({std::move(name), std::move(value)});
}

bool operator==(const DataPacket& a, const DataPacket& b) {
  return a.fields_ == b.fields_ && a.rows_ == b.rows_ && a.changes_ == b.changes_ &&
         a.delta_ == b.delta_ && a.lcid_ == b.lcid_ && a.params_ == b.params_;
}

Variant PacketToVariant(DataPacket packet) {
  // The packet is moved into a shared const object, so holders of the Variant share one instance
  // and reach it only through const access.
  return Variant(std::shared_ptr<const base::DataPacketHolder>(
      std::make_shared<const DataPacket>(std::move(packet))));
}

const DataPacket& PacketFromVariant(const Variant& value) {
  if (value.Kind() == VariantKind::kDataPacket) {
    // The Variant stores the packet by its base class, so the cast confirms that the holder really
    // is a DataPacket. The returned reference does not own it and is valid only while something
    // still holds the packet.
    if (const auto* packet = dynamic_cast<const DataPacket*>(value.AsDataPacket().get())) {
      return *packet;
    }
  }
  throw EDataPacketError("Invalid data packet");
}

}  // namespace platform::broker
