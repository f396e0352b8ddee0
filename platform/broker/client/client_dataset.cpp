/*
 * Serves rows kept in memory to the dataset base class, which addresses them by row number. order_
 * translates a row number into a storage index of rows_, so whatever changes the rows or the index
 * must call Reorder before rows are read again. New content, loaded or created, enters through
 * Install, which swaps it in, opens the dataset and rolls back on failure. InternalOpen then
 * derives the column definitions, the compiled index and order_ from that content.
 */
#include "platform/broker/client/client_dataset.h"

#include "platform/broker/client/client_filter.h"
#include "platform/broker/client/packet_field_types.h"
#include "platform/component/class_builder.h"
#include "platform/data/db_errors.h"
#include "platform/data/field.h"

namespace platform::broker {
namespace {

using base::Variant;
using data::TRecordBuffer;

// The values of a stored row, for the index order.
class StoredValues final : public RecordAccessor {
 public:
  // Keeps only a pointer, so the row must outlive the accessor and stay in place; Reorder uses it
  // while rows_ is not being changed.
  explicit StoredValues(const TRecordBuffer& values) : values_(&values) {}
  Variant FieldValue(std::size_t index) const override { return (*values_)[index]; }

 private:
  const TRecordBuffer* values_;
};

}  // namespace

const component::TClassInfo& TClientDataSet::StaticClassInfo() {
  // Built once, on the first call; later calls return the same object.
  static const component::TClassInfo info =
      component::DefineClass<TClientDataSet, data::TDataSet>(
          "TClientDataSet", [](component::ClassBuilder<TClientDataSet>& c) {
            c.Collection("FieldDefs",
                         [](TClientDataSet& d) -> component::TCollection& { return d.FieldDefs(); });
            c.Collection("IndexDefs",
                         [](TClientDataSet& d) -> component::TCollection& { return d.IndexDefs(); });
            c.String("IndexFieldNames", &TClientDataSet::IndexFieldNames,
                     &TClientDataSet::SetIndexFieldNames);
            c.String("IndexName", &TClientDataSet::IndexName, &TClientDataSet::SetIndexName);
            c.Boolean("LogChanges", &TClientDataSet::LogChanges, &TClientDataSet::SetLogChanges);
            c.Boolean("ReadOnly", &TClientDataSet::ReadOnly, &TClientDataSet::SetReadOnly);
          });
  return info;
}

TClientDataSet::TClientDataSet() { SetFilterEvaluator(ClientFilterEvaluator()); }
TClientDataSet::~TClientDataSet() = default;

// --- Packets

Variant TClientDataSet::Data() const {
  if (!Active()) return Variant::Null();
  return PacketToVariant(rows_.ToData(packet_fields_));
}

Variant TClientDataSet::Delta() const {
  if (!Active()) return Variant::Null();
  return PacketToVariant(rows_.ToDelta(packet_fields_));
}

void TClientDataSet::SetData(const Variant& data) {
  if (data.IsClear()) return Close();
  // A value that is not a packet raises here, before anything is closed. The rows are likewise
  // built before Install runs, so a packet that cannot be read leaves the open dataset untouched.
  const DataPacket& packet = PacketFromVariant(data);
  Install(Content{packet.Fields(), ClientRows::FromPacket(packet), packet.IsDelta()});
}

// Opens on content; on failure puts back what the dataset had, open where it was.
void TClientDataSet::Install(Content content) {
  // Both are read before Close, because the rollback needs the state and position from before it.
  const bool was_active = Active();
  const int rec_no = RecNo();
  if (was_active) {
    // Makes InternalClose leave rows, fields and flags in place, so that they can be moved into
    // old below. The flag is cleared on both ways out; left set, a later Close would keep its
    // rows.
    keep_rows_on_close_ = true;
    try {
      Close();
    } catch (...) {
      keep_rows_on_close_ = false;
      throw;
    }
    keep_rows_on_close_ = false;
  }
  Content old{std::move(packet_fields_), std::move(rows_), delta_};
  packet_fields_ = std::move(content.fields);
  rows_ = std::move(content.rows);
  delta_ = content.delta;
  // Must be set before Open, since InternalOpen refuses to run without data.
  has_data_ = true;
  try {
    Open();
  } catch (...) {
    try {
      // Opening can fail after the dataset became active. This Close discards the new rows, and
      // its own errors are swallowed so that the first one reaches the caller.
      if (Active()) Close();  // an AfterOpen handler failed
    } catch (...) {
    }
    packet_fields_ = std::move(old.fields);
    rows_ = std::move(old.rows);
    delta_ = old.delta;
    // A dataset that was closed had no rows to return to, so it goes back to having no data.
    has_data_ = was_active;
    if (was_active) {
      try {
        Open();
        SetRecNo(rec_no);
      } catch (...) {
        // It opened on these rows before; if it no longer does, it stays closed.
      }
    }
    // Rethrows the error of the failed Open, not one from the rollback.
    throw;
  }
}

void TClientDataSet::MergeChangeLog() {
  CheckBrowseMode();
  rows_.MergeChangeLog();
  // order_ still holds storage indexes from before the merge; row reads go through it, so it is
  // rebuilt before the reload.
  Reorder();
  ReloadRows();
}

void TClientDataSet::CancelUpdates() {
  CheckBrowseMode();
  rows_.CancelUpdates();
  Reorder();
  ReloadRows();
}

// --- Creating and emptying

void TClientDataSet::CreateDataSet() {
  if (Active()) data::DatabaseError("Cannot perform this operation on an open dataset");
  if (FieldDefs().Count() == 0) {
    for (data::TField* field : Fields()) {
      // Fields of other kinds, such as calculated ones, have no column in the rows.
      if (field->FieldKind() != data::fkData) continue;
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
  }
  Install(Content{PacketFieldsOf(FieldDefs()), ClientRows{}, false});
}

void TClientDataSet::EmptyDataSet() {
  if (!Active()) data::DatabaseError("Cannot perform this operation on a closed dataset");
  // Ends an edit in progress before the row beneath it disappears.
  Cancel();
  rows_.Clear();
  Reorder();
  ReloadRows();
}

// --- Indexes

void TClientDataSet::SetIndexName(std::string name) {
  // While closed the name is only stored; whether it exists is checked when InternalOpen compiles
  // the index. An empty name leaves IndexFieldNames alone, so assigning one does not undo an order
  // chosen by fields.
  if (!Active()) {
    index_name_ = std::move(name);
    if (!index_name_.empty()) index_field_names_.clear();
    return;
  }
  ChangeIndex(std::move(name), {});
}

void TClientDataSet::SetIndexFieldNames(std::string names) {
  if (!Active()) {
    index_field_names_ = std::move(names);
    if (!index_field_names_.empty()) index_name_.clear();
    return;
  }
  ChangeIndex({}, std::move(names));
}

void TClientDataSet::ChangeIndex(std::string index_name, std::string field_names) {
  CheckBrowseMode();
  // Compiled before any member changes, so a name that cannot be resolved raises with the old
  // index and both names intact.
  std::optional<IndexOrder> index = CompileIndex(index_name, field_names);
  index_ = std::move(index);
  index_name_ = std::move(index_name);
  index_field_names_ = std::move(field_names);
  Reorder();
  ReloadRows();
}

std::optional<IndexOrder> TClientDataSet::CompileIndex(const std::string& index_name,
                                                       const std::string& field_names) const {
  // Resolves a name to its position in FieldDefs. The same number indexes the values of a stored
  // row in StoredValues, so definitions and row values must keep the same column order.
  const FieldResolver columns = [this](std::string_view name) -> std::optional<FieldInfo> {
    const int index = FieldDefs().IndexOf(name);
    if (index < 0) return std::nullopt;
    return FieldInfo{static_cast<std::size_t>(index),
                     FieldValueKindOf(FieldDefs()[index].DataType())};
  };
  if (!field_names.empty()) return IndexOrder::FromFieldNames(field_names, columns);
  // No index at all: Reorder then leaves the rows in storage order.
  if (index_name.empty()) return std::nullopt;
  const TIndexDef* def = index_defs_.Find(index_name);
  if (def == nullptr) data::DatabaseError("Index '" + index_name + "' not found");
  return IndexOrder::FromDefinition(def->Definition(), columns);
}

void TClientDataSet::Reorder() {
  order_ = rows_.VisibleRows();
  if (!index_ || index_->KeyFields().empty()) return;
  std::vector<StoredValues> values;
  values.reserve(order_.size());
  for (std::size_t index : order_) values.emplace_back(rows_.Row(index).values);
  std::vector<const RecordAccessor*> accessors;
  accessors.reserve(values.size());
  // Addresses are taken only once values is complete, as growing the vector could move its
  // elements.
  for (const StoredValues& v : values) accessors.push_back(&v);
  // Sort returns positions in accessors, not storage indexes, so they are mapped back through the
  // old order_. With order_ {0, 2, 5} and sorted {2, 0, 1} the result is {5, 0, 2}.
  const std::vector<std::size_t> sorted = index_->Sort(accessors);
  std::vector<std::size_t> order;
  order.reserve(sorted.size());
  for (std::size_t position : sorted) order.push_back(order_[position]);
  order_ = std::move(order);
}

int TClientDataSet::RowOf(std::size_t storage_index) const {
  for (std::size_t row = 0; row < order_.size(); ++row) {
    if (order_[row] == storage_index) return static_cast<int>(row);
  }
  // The row is stored but not among the visible ones.
  return -1;
}

// --- The current record's change

TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (State() == data::dsInsert) return usInserted;
  const int row = CurrentRow();
  if (row < 0) return usUnmodified;
  return rows_.Row(order_[row]).status;
}

void TClientDataSet::SetNewValue(data::TField& field, const Variant& value) {
  // Remembers whether the edit belongs to the caller. Only an edit begun here is posted or, on
  // failure, cancelled; the caller's own stays open either way.
  const bool editing = State() == data::dsEdit || State() == data::dsInsert;
  if (!editing) {
    if (IsEmpty()) data::DatabaseError("Cannot perform this operation on an empty dataset");
    Edit();
  }
  try {
    field.SetValue(value);
    if (!editing) Post();
  } catch (...) {
    if (!editing) Cancel();
    throw;
  }
}

// --- The subclass protocol

void TClientDataSet::InternalInitFieldDefs() {
  if (has_data_) DescribeFieldDefs(packet_fields_, FieldDefs());
}

void TClientDataSet::InternalOpen() {
  if (!has_data_) data::DatabaseError("Missing data provider or data packet");
  // The definitions must come first, because CompileIndex looks up columns in FieldDefs. An index
  // that does not fit them raises here and makes the opening fail.
  DescribeFieldDefs(packet_fields_, FieldDefs());
  index_ = CompileIndex(index_name_, index_field_names_);
  Reorder();
}

void TClientDataSet::InternalClose() {
  // These two are dropped even when Install keeps the rows, since InternalOpen rebuilds them.
  order_.clear();
  index_.reset();
  if (keep_rows_on_close_) return;
  has_data_ = false;
  delta_ = false;
  rows_.Clear();
  packet_fields_.clear();
}

void TClientDataSet::InternalReadRow(int row, TRecordBuffer& record) const {
  record = rows_.Row(order_[row]).values;
}

void TClientDataSet::InternalReadOldRow(int row, TRecordBuffer& record) const {
  const ClientRow& stored = rows_.Row(order_[row]);
  if (stored.status == usInserted) return;  // a new row has no old values
  // An empty original means that no earlier values were saved, so the current ones count as the
  // old ones.
  record = stored.original.empty() ? stored.values : stored.original;
}

int TClientDataSet::InternalPost(const TRecordBuffer& record, const PostTarget& target) {
  std::size_t index = 0;
  switch (target.kind) {
    case PostTarget::Kind::kEdit:
      index = order_[target.row];
      rows_.Modify(index, record, ShouldLog());
      break;
    case PostTarget::Kind::kInsert: {
      // Without an index the new row takes the storage place of the row it goes before: with
      // order_ {0, 2, 5}, row 1 inserts at storage index 2, while row 3 is past the end and goes
      // last.
      const auto row = static_cast<std::size_t>(target.row);
      // With an index the order places the row; the storage end keeps it after its equals.
      index = index_ || row >= order_.size() ? rows_.StoredCount() : order_[row];
      index = rows_.Insert(index, record, ShouldLog());
      break;
    }
    case PostTarget::Kind::kAppend:
      index = rows_.Insert(rows_.StoredCount(), record, ShouldLog());
      break;
  }
  // The record may have moved, as an index can place it away from the target row. Its new row
  // number is therefore looked up by storage index after reordering, and is -1 if it is not
  // visible.
  Reorder();
  return RowOf(index);
}

void TClientDataSet::InternalDelete(int row) {
  // The storage index has to be taken from order_ before Reorder replaces it.
  rows_.Delete(order_[row], ShouldLog());
  Reorder();
}

}  // namespace platform::broker
