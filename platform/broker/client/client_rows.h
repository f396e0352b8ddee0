// ClientRows: the rows a client dataset holds in memory, and the log of the changes made
// to them since they were loaded or the log was last merged.
//
// Rows are kept in storage order: the packet's order, with inserted rows where they were
// inserted. The log keeps one entry per changed row, not per edit: a row edited several
// times is one modified record (its values before the first edit against its current
// values), a row inserted and then edited is one insertion with its last values, a row
// inserted and then deleted leaves no trace, and an edited row that is deleted becomes a
// deletion of its values before the edit. Entries keep the order in which their rows were
// first changed, so that a delta applies them in the order the user made them. A deleted
// row stays in storage, hidden, until the log is merged or cancelled.
//
// A delta loaded as such is different: each of its change records is one visible row that
// shows what the record carries (a modified record's new values, with the columns it did
// not change unassigned and read as null; its old values as the original), and none of
// them is in the log.
//
// Owned by its client dataset; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/broker/packet/data_packet.h"
#include "platform/data/record_buffer.h"

namespace platform::broker {

// The platform's update status of a record.
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };

struct ClientRow {
  data::TRecordBuffer values;    // current values, one per column
  data::TRecordBuffer original;  // values before the change (modified and deleted rows)
  TUpdateStatus status = usUnmodified;
  std::uint64_t log_entry = 0;   // position in the change log; 0 when not logged

  bool Logged() const { return log_entry != 0; }
  // Deleted rows of the log are hidden; a delta's deletions are shown.
  bool Visible() const { return !(status == usDeleted && Logged()); }
};

class ClientRows {
 public:
  // The rows of a packet. A data packet's unchanged rows are loaded as they are and its
  // change records restore the log (a modified record shows its new values over its old
  // ones); a delta is loaded as described at the top.
  static ClientRows FromPacket(const DataPacket& packet);

  std::size_t StoredCount() const { return rows_.size(); }
  const ClientRow& Row(std::size_t index) const { return rows_[index]; }
  // The storage indexes of the visible rows, in storage order.
  std::vector<std::size_t> VisibleRows() const;

  // Each REQUIRES index < StoredCount() and values with one value per column; log says
  // whether the change enters the log.
  void Modify(std::size_t index, data::TRecordBuffer values, bool log);
  // Inserts before index (StoredCount(): at the end); returns the new row's index.
  std::size_t Insert(std::size_t index, data::TRecordBuffer values, bool log);
  void Delete(std::size_t index, bool log);

  // The number of records in the log.
  int ChangeCount() const;
  // Makes the logged changes part of the rows and empties the log.
  void MergeChangeLog();
  // Undoes every logged change and empties the log.
  void CancelUpdates();
  void Clear();

  // A data packet of the visible rows' current values, in storage order, with fields.
  // THROWS EDataPacketError or EVariantError when a value does not suit its field.
  DataPacket ToData(const std::vector<PacketField>& fields) const;
  // A delta of the log, in log order, with fields: modified records as their original
  // values against their current ones, the unchanged columns unassigned.
  // THROWS as ToData.
  DataPacket ToDelta(const std::vector<PacketField>& fields) const;

 private:
  std::vector<ClientRow> rows_;
  std::uint64_t next_entry_ = 1;
};

}  // namespace platform::broker
