/*
 * Holds a client dataset's rows together with their change log and converts both from and to data
 * packets. FromPacket builds the rows; Modify, Insert and Delete then change them by storage
 * index, and a logged change numbers its row from next_entry_ the first time. That number and the
 * row's status decide whether the row is visible, what MergeChangeLog and CancelUpdates do with
 * it, and where it stands in a delta. ToData writes the visible rows, while ToDelta sorts the
 * logged ones by number and writes old against new values.
 */
#include "platform/broker/client/client_rows.h"

#include <algorithm>

#include "platform/broker/client/packet_field_types.h"

namespace platform::broker {
namespace {

using base::Variant;

// The current values of a modified record: the new values, and the old ones where the
// record left a column unassigned.
data::TRecordBuffer Merge(const PacketValues& old_values, const PacketValues& new_values) {
  // Needs old_values to be at least as long as new_values. Old {1, "A"} with new {unassigned, "B"}
  // gives {1, "B"}; a column set to null is not unassigned and stays null.
  data::TRecordBuffer merged = new_values;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (merged[i].IsEmpty()) merged[i] = old_values[i];
  }
  return merged;
}

// Values as the packet's fields carry them; unassigned stays so only where allowed.
PacketValues ForPacket(const std::vector<PacketField>& fields, const data::TRecordBuffer& values,
                       bool keep_unassigned) {
  // Starting from nulls pads a row that has fewer values than there are fields; values beyond the
  // last field are dropped.
  PacketValues converted(fields.size(), Variant::Null());
  for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    converted[i] = keep_unassigned && values[i].IsEmpty() ? Variant()
                                                          : PacketValueOf(fields[i], values[i]);
  }
  return converted;
}

// The columns of current that equal original are unassigned.
PacketValues ChangedOnly(PacketValues current, const PacketValues& original) {
  // The reverse of Merge: current {7, "B"} against original {7, "A"} leaves {unassigned, "B"}.
  // Both rows must already be converted for the same fields, so that they have equal length and
  // compare like with like.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] == original[i]) current[i] = Variant();
  }
  return current;
}

DataPacket WithFields(std::vector<PacketField> fields, const std::vector<PacketValues>& rows) {
  // The widths are settled before the packet gets its fields. The rows are only measured here; the
  // caller adds them afterwards. As fields is a copy, the caller's own list keeps its undeclared
  // sizes.
  FitTextWidths(fields, rows);
  DataPacket packet;
  packet.SetFields(std::move(fields));
  return packet;
}

}  // namespace

ClientRows ClientRows::FromPacket(const DataPacket& packet) {
  ClientRows rows;
  const std::vector<PacketRow>& stored = packet.Rows();
  const std::vector<ChangeRecord>& changes = packet.Changes();
  // Rows of a delta keep log_entry 0, which is why its deletions stay visible and later merging or
  // cancelling passes them by.
  if (packet.IsDelta()) {
    for (const ChangeRecord& change : changes) {
      ClientRow row;
      switch (change.kind) {
        case ChangeKind::kModified:
          row.values = stored[change.new_row].values;
          row.original = stored[change.old_row].values;
          row.status = usModified;
          break;
        case ChangeKind::kInserted:
          row.values = stored[change.new_row].values;
          row.status = usInserted;
          break;
        case ChangeKind::kDeleted:
          row.values = row.original = stored[change.old_row].values;
          row.status = usDeleted;
          break;
      }
      rows.rows_.push_back(std::move(row));
    }
    return rows;
  }
  // Which change record, if any, each stored row belongs to.
  std::vector<std::size_t> change_of(stored.size(), kNoRow);
  // A modified record claims two stored rows. With old_row 2 and new_row 5 in change 0, both
  // entries become 0; the loop below then builds the row at 2 and skips 5.
  for (std::size_t c = 0; c < changes.size(); ++c) {
    if (changes[c].old_row != kNoRow) change_of[changes[c].old_row] = c;
    if (changes[c].new_row != kNoRow) change_of[changes[c].new_row] = c;
  }
  rows.rows_.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ClientRow row;
    const std::size_t c = change_of[i];
    if (c == kNoRow) {
      row.values = stored[i].values;
      rows.rows_.push_back(std::move(row));
      continue;
    }
    const ChangeRecord& change = changes[c];
    // A modified record takes the place of its original row; its new row adds nothing.
    if (change.kind == ChangeKind::kModified && i == change.new_row) continue;
    // Shifted by one because 0 means not logged; the order of the packet's change records is kept.
    row.log_entry = c + 1;
    switch (change.kind) {
      case ChangeKind::kModified:
        row.original = stored[change.old_row].values;
        // Reads row.original, so it has to follow the line that sets it.
        row.values = Merge(row.original, stored[change.new_row].values);
        row.status = usModified;
        break;
      case ChangeKind::kInserted:
        row.values = stored[i].values;
        row.status = usInserted;
        break;
      case ChangeKind::kDeleted:
        row.values = row.original = stored[i].values;
        row.status = usDeleted;
        break;
    }
    rows.rows_.push_back(std::move(row));
  }
  // The restored entries use 1 to changes.size(), so the next change sorts after all of them.
  rows.next_entry_ = changes.size() + 1;
  return rows;
}

std::vector<std::size_t> ClientRows::VisibleRows() const {
  std::vector<std::size_t> visible;
  visible.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].Visible()) visible.push_back(i);
  }
  return visible;
}

// Only the first logged edit saves the old values and takes a number. Later edits replace just the
// current values, and an inserted row, being logged already, keeps its status usInserted. With log
// false the original, status and number stay as they are.
void ClientRows::Modify(std::size_t index, data::TRecordBuffer values, bool log) {
  ClientRow& row = rows_[index];
  if (log && !row.Logged()) {
    row.original = std::move(row.values);
    row.status = usModified;
    row.log_entry = next_entry_++;
  }
  row.values = std::move(values);
}

std::size_t ClientRows::Insert(std::size_t index, data::TRecordBuffer values, bool log) {
  ClientRow row;
  row.values = std::move(values);
  if (log) {
    row.status = usInserted;
    row.log_entry = next_entry_++;
  }
  // An index past the end appends. Rows from this index on move up by one, so storage indexes and
  // VisibleRows results taken earlier no longer hold.
  index = std::min(index, rows_.size());
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
  return index;
}

void ClientRows::Delete(std::size_t index, bool log) {
  ClientRow& row = rows_[index];
  // A row the log does not know yet, or one that only exists as an insertion, goes.
  if (!log || row.status == usInserted) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  if (row.status == usModified) {
    // A row loaded as "A" and edited to "B" is recorded as a deletion of "A", the value it had
    // before the log began.
    row.values = row.original;
  } else {
    row.original = row.values;
  }
  row.status = usDeleted;
  // A row edited earlier keeps its number, so its deletion takes the place of its first edit in
  // the delta.
  if (!row.Logged()) row.log_entry = next_entry_++;
}

int ClientRows::ChangeCount() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const ClientRow& row) { return row.Logged(); }));
}

void ClientRows::MergeChangeLog() {
  // Deleted rows must go before the loop, which would otherwise turn them back into ordinary
  // visible rows.
  std::erase_if(rows_, [](const ClientRow& row) { return row.Logged() && row.status == usDeleted; });
  for (ClientRow& row : rows_) {
    if (!row.Logged()) continue;
    row.original.clear();
    row.status = usUnmodified;
    row.log_entry = 0;
  }
  next_entry_ = 1;
}

void ClientRows::CancelUpdates() {
  // Insertions must go first: they have no original, so the loop below would leave them without
  // values.
  std::erase_if(rows_,
                [](const ClientRow& row) { return row.Logged() && row.status == usInserted; });
  for (ClientRow& row : rows_) {
    if (!row.Logged()) continue;
    row.values = std::move(row.original);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    row.original.clear();
    row.status = usUnmodified;
    row.log_entry = 0;
  }
  next_entry_ = 1;
}

void ClientRows::Clear() {
  rows_.clear();
  next_entry_ = 1;
}

// Rows are converted first because undeclared text widths are measured on the converted values.
// Unassigned values are written as null.
DataPacket ClientRows::ToData(const std::vector<PacketField>& fields) const {
  std::vector<PacketValues> values;
  values.reserve(rows_.size());
  for (const ClientRow& row : rows_) {
    if (row.Visible()) values.push_back(ForPacket(fields, row.values, false));
  }
  DataPacket packet = WithFields(fields, values);
  for (PacketValues& row : values) packet.AddRow(std::move(row));
  return packet;
}

DataPacket ClientRows::ToDelta(const std::vector<PacketField>& fields) const {
  std::vector<const ClientRow*> logged;
  for (const ClientRow& row : rows_) {
    if (row.Logged()) logged.push_back(&row);
  }
  // Storage order need not be the order of change: if row 9 was edited before row 2, it has the
  // lower number and comes first. Numbers in the log are unique, so an unstable sort is enough.
  std::sort(logged.begin(), logged.end(),
            [](const ClientRow* a, const ClientRow* b) { return a->log_entry < b->log_entry; });
  struct Change {
    TUpdateStatus status;
    PacketValues old_values;
    PacketValues new_values;
  };
  std::vector<Change> changes;
  std::vector<PacketValues> all;  // for the text widths
  for (const ClientRow* row : logged) {
    Change change{row->status, {}, {}};
    // An insertion leaves old_values empty and a deletion leaves new_values empty; the checks
    // below use that to collect only the sides that exist.
    if (row->status != usInserted) change.old_values = ForPacket(fields, row->original, false);
    if (row->status != usDeleted) change.new_values = ForPacket(fields, row->values, false);
    if (row->status == usModified) {
      // Runs after both sides are converted, so a column whose two values become equal in packet
      // form counts as unchanged.
      change.new_values = ChangedOnly(std::move(change.new_values), change.old_values);
    }
    // Copies, because the changes themselves are moved into the packet after the widths are known.
    if (!change.old_values.empty()) all.push_back(change.old_values);
    if (!change.new_values.empty()) all.push_back(change.new_values);
    changes.push_back(std::move(change));
  }
  DataPacket packet = WithFields(fields, all);
  packet.SetDelta(true);
  for (Change& change : changes) {
    switch (change.status) {
      case usModified:
        packet.AddModified(std::move(change.old_values), std::move(change.new_values));
        break;
      case usInserted: packet.AddInserted(std::move(change.new_values)); break;
      case usDeleted: packet.AddDeleted(std::move(change.old_values)); break;
      case usUnmodified: break;
    }
  }
  return packet;
}

}  // namespace platform::broker
