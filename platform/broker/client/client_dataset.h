// TClientDataSet: a dataset held in memory, loaded from a data packet (Data) or created
// from its FieldDefs (CreateDataSet), with a filter in the client filter language, local
// indexes, editing with a change log, and the packets of its rows (Data) and of its
// changes (Delta).
//
// Loading. Data takes a packet and opens the dataset on it: the column definitions come
// from the packet's fields (packet_field_types.h); persistent fields bind to the columns of
// their name, ignoring case, and must find a column of a kind they hold (a text field a
// text column of any width, a float field a float or currency column, a date-time field a
// date, time or date-time column); columns without a persistent field stay in the rows and
// in Data. Calculated fields are computed by OnCalcFields and are not part of any packet.
// Loading is all or nothing: a value that is not a packet, a packet the dataset cannot
// hold, a missing or mismatched persistent field, or a filter or index that does not fit
// the new fields raises, and the dataset keeps its fields, rows, log and position (an edit
// in progress is lost). A data packet that carries a change log restores it; a delta is
// loaded as its change records, one row each (client_rows.h), which is what a provider's
// update handler sees.
//
// Order and filter. IndexFieldNames ("A;B") or IndexName (one of IndexDefs) orders the
// visible rows; setting one clears the other; ties keep storage order. Filter/Filtered
// select rows (client_filter.h). Both apply while the dataset is open and are kept while
// it is closed.
//
// Editing. Edit, Insert, Append, Post, Delete and Cancel change the rows; with LogChanges
// (the default) each change enters the log (client_rows.h). Without an index, Insert
// places the row before the current one and Append after the last; with one, the index
// places it. ChangeCount, MergeChangeLog and CancelUpdates act on the log.
//
// Closing discards the rows and the log (Data is then null); FieldDefs, persistent fields,
// indexes and filter remain. Opening again needs Data or CreateDataSet.
//
// A client dataset belongs to one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/broker/client/client_rows.h"
#include "platform/broker/client/index_defs.h"
#include "platform/broker/filter/index_order.h"
#include "platform/broker/packet/packet_field.h"
#include "platform/data/dataset.h"

namespace platform::broker {

class TClientDataSet : public data::TDataSet {
 public:
  TClientDataSet();
  ~TClientDataSet() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  bool CanModify() const override { return !read_only_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }

  // --- Packets
  // The current rows (edits applied, deleted rows left out) in storage order, as a data
  // packet without change log; null while closed.
  // THROWS EDataPacketError when a value cannot be carried by its column's packet type.
  base::Variant Data() const;
  // Loads a packet as described at the top; null or empty closes the dataset.
  // THROWS EDataPacketError "Invalid data packet" for a value that is not a packet, and
  // EDatabaseError for what the dataset cannot hold or bind.
  void SetData(const base::Variant& data);
  // The change log as a delta (no records when nothing changed); null while closed.
  // THROWS as Data.
  base::Variant Delta() const;
  int ChangeCount() const { return rows_.ChangeCount(); }
  // REQUIRES: open. Both post a pending edit first, and leave the first row current.
  void MergeChangeLog();
  void CancelUpdates();
  bool LogChanges() const { return log_changes_; }
  void SetLogChanges(bool value) { log_changes_ = value; }

  // --- Creating and emptying
  // Opens the dataset empty, with the columns of FieldDefs, or, when there are none, of
  // the persistent data fields.
  // THROWS EDatabaseError when the dataset is open or a column has no packet type.
  void CreateDataSet();
  // Removes every row and the log. REQUIRES: open.
  void EmptyDataSet();

  // --- Indexes
  TIndexDefs& IndexDefs() { return index_defs_; }
  const TIndexDefs& IndexDefs() const { return index_defs_; }
  const std::string& IndexName() const { return index_name_; }
  // THROWS EDatabaseError "Index 'NAME' not found", or the index order's error for a field
  // that is not there, while open; the index is then unchanged.
  void SetIndexName(std::string name);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // THROWS the index order's error for a field that is not there, while open; the index
  // is then unchanged.
  void SetIndexFieldNames(std::string names);

  // --- The current record's change
  // usInserted while inserting; usUnmodified without a current record.
  TUpdateStatus UpdateStatus() const;
  // The value field has in the current record: for a modified record of a delta, its new
  // value (null where the record did not change the column).
  base::Variant NewValue(const data::TField& field) const { return field.Value(); }
  // Sets field in the current record and posts it (within an edit already in progress,
  // joins it). The rows of a delta take the value without entering the log.
  // THROWS what Edit, SetValue and Post throw.
  void SetNewValue(data::TField& field, const base::Variant& value);

 protected:
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRowCount() const override { return static_cast<int>(order_.size()); }
  void InternalReadRow(int row, data::TRecordBuffer& record) const override;
  void InternalReadOldRow(int row, data::TRecordBuffer& record) const override;
  int InternalPost(const data::TRecordBuffer& record, const PostTarget& target) override;
  void InternalDelete(int row) override;

 private:
  // What a packet gives the dataset.
  struct Content {
    std::vector<PacketField> fields;
    ClientRows rows;
    bool delta = false;
  };

  void Install(Content content);
  bool ShouldLog() const { return log_changes_ && !delta_; }
  // The index order that IndexName or IndexFieldNames asks for over the current columns;
  // nothing for none. THROWS as SetIndexName and SetIndexFieldNames.
  std::optional<IndexOrder> CompileIndex(const std::string& index_name,
                                         const std::string& field_names) const;
  void ChangeIndex(std::string index_name, std::string field_names);
  // Rebuilds order_ from the visible rows and the index.
  void Reorder();
  // The row number that storage index has in order_, or -1.
  int RowOf(std::size_t storage_index) const;

  std::vector<PacketField> packet_fields_;
  ClientRows rows_;
  bool has_data_ = false;
  bool delta_ = false;
  bool keep_rows_on_close_ = false;  // while Install closes the dataset to reopen it
  std::vector<std::size_t> order_;  // row number -> storage index
  std::optional<IndexOrder> index_;
  TIndexDefs index_defs_;
  std::string index_name_;
  std::string index_field_names_;
  bool log_changes_ = true;
  bool read_only_ = false;
};

}  // namespace platform::broker
