// TDataSet: the cursor over the visible rows, the filter, and the records that fields read.
#include <algorithm>

#include "platform/base/text.h"
#include "platform/data/dataset.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"

namespace platform::data {

using base::Variant;

// Switches the state (and the record fields read) for the length of a scope.
class TDataSet::StateScope {
 public:
  // The members take the old state and record before the body overwrites them, so the destructor
  // restores whatever was in force, dsEdit as well as dsBrowse, even when an event handler throws.
  // The record is only borrowed and must outlive the scope.
  StateScope(TDataSet& dataset, TDataSetState state, Record* record)
      : dataset_(dataset), state_(dataset.state_), record_(dataset.override_record_) {
    dataset.state_ = state;
    dataset.override_record_ = record;
  }
  ~StateScope() {
    dataset_.state_ = state_;
    dataset_.override_record_ = record_;
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  TDataSet& dataset_;
  TDataSetState state_;
  Record* record_;
};

// --- Navigation

void TDataSet::First() {
  CheckActive();
  // A pending edit is posted or cancelled first. Post rebuilds visible_ and moves cursor_, so both
  // may be read only after this call.
  CheckBrowseMode();
  Raise(before_scroll_, this);
  cursor_ = visible_.empty() ? -1 : 0;
  LoadCurrent();
  bof_ = true;
  eof_ = visible_.empty();
  Raise(after_scroll_, this);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  Raise(before_scroll_, this);
  // With no rows this gives -1, the same "no row" position that First sets.
  cursor_ = static_cast<int>(visible_.size()) - 1;
  LoadCurrent();
  eof_ = true;
  bof_ = visible_.empty();
  Raise(after_scroll_, this);
}

// Scroll events come in pairs, and only when the cursor can move that way: Next at the
// end (Eof) raises none, so that a reading loop ends quietly.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  Raise(before_scroll_, this);
  const int last = static_cast<int>(visible_.size()) - 1;
  // The inner max keeps the upper bound at 0 or more, because std::clamp is undefined when its
  // bounds cross, as they would with no rows (last = -1).
  const int target = std::clamp(cursor_ + distance, 0, std::max(last, 0));
  const int moved = visible_.empty() ? 0 : target - cursor_;
  if (distance > 0) {
    // Eof means an attempt to go past the last row, not standing on it. With 5 rows and the cursor
    // at 3, MoveBy(1) lands on 4 and 4 > 4 leaves eof_ false; another MoveBy(1) moves nothing, but
    // 5 > 4 sets it. MoveBy(4) from 3 moves 1 and sets it at once.
    eof_ = cursor_ + distance > last;
    if (moved != 0) bof_ = false;
  } else {
    bof_ = cursor_ + distance < 0;
    if (moved != 0) eof_ = false;
  }
  if (moved != 0) {
    cursor_ = target;
    LoadCurrent();
  }
  Raise(after_scroll_, this);
  return moved;
}

int TDataSet::RecNo() const {
  // While inserting, cursor_ still marks the row the insert started from, so its number would be
  // misleading.
  if (!Active() || state_ == dsInsert || cursor_ < 0) return 0;
  return cursor_ + 1;
}

// Translates the cursor, a position in visible_, into a row number of the underlying storage: with
// visible_ = {2, 5, 9} and cursor_ = 1 the row is 5. Gives -1 when there is no such position.
int TDataSet::CurrentRow() const {
  return cursor_ >= 0 && cursor_ < static_cast<int>(visible_.size()) ? visible_[cursor_] : -1;
}

void TDataSet::ReloadRows() {
  CheckActive();
  visible_ = VisibleRows();
  cursor_ = visible_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = visible_.empty();
  LoadCurrent();
}

// Puts the cursor on the given storage row, or on the next visible one if the filter hides it, or
// on the last. With visible rows {0, 3, 7}, row 3 gives position 1, row 4 gives 2 and row 9 gives
// 2. The binary search relies on VisibleRows returning rows in ascending order.
void TDataSet::Resync(int row) {
  visible_ = VisibleRows();
  const auto at = std::lower_bound(visible_.begin(), visible_.end(), row);
  cursor_ = visible_.empty()       ? -1
            : at == visible_.end() ? static_cast<int>(visible_.size()) - 1
                                   : static_cast<int>(at - visible_.begin());
  bof_ = eof_ = visible_.empty();
  LoadCurrent();
}

// --- Records

void TDataSet::ReadRecord(int row, Record& record) const {
  // Starting from Null keeps values of the previously read row out of a reused record.
  record.columns.assign(field_defs_.Count(), Variant::Null());
  InternalReadRow(row, record.columns);
  record.calculated.assign(calculated_count_, Variant::Null());
}

// Callers set cursor_ first: it must be -1 or a valid position, since visible_ is indexed here
// without a bounds check.
void TDataSet::LoadCurrent() {
  has_current_ = cursor_ >= 0;
  if (!has_current_) {
    current_ = {};
    return;
  }
  ReadRecord(visible_[cursor_], current_);
  CalculateFields(current_);
}

void TDataSet::CalculateFields(Record& record) {
  if (calculated_count_ == 0) return;
  record.calculated.assign(calculated_count_, Variant::Null());
  if (!on_calc_fields_) return;
  // Making the record the override sends the handler's field reads and writes to it. It also makes
  // FieldChanged return early, so assigning a calculated field neither starts another calculation
  // nor marks the dataset modified.
  StateScope scope(*this, dsCalcFields, &record);
  on_calc_fields_(this);
}

const TDataSet::Record* TDataSet::ActiveRecord() const {
  if (override_record_ != nullptr) return override_record_;
  return has_current_ ? &current_ : nullptr;
}

TDataSet::Record* TDataSet::ActiveRecord() {
  return const_cast<Record*>(static_cast<const TDataSet*>(this)->ActiveRecord());
}

// A slot number counts separately among calculated values and columns, so the field's kind must
// pick the vector. The pointer leads into the record and holds only until that record is reloaded.
const Variant* TDataSet::ReadSlot(const TField& field) const {
  const Record* record = ActiveRecord();
  if (record == nullptr || field.slot_ < 0) return nullptr;
  const std::vector<Variant>& values = field.IsCalculated() ? record->calculated : record->columns;
  return field.slot_ < static_cast<int>(values.size()) ? &values[field.slot_] : nullptr;
}

Variant* TDataSet::WriteSlot(const TField& field) {
  return const_cast<Variant*>(static_cast<const TDataSet*>(this)->ReadSlot(field));
}

// The checks go by the outermost field: a nested field is data of its object column.
void TDataSet::CheckFieldWrite(const TField& field) const {
  CheckActive();
  const TField* top = &field;
  bool read_only = field.ReadOnly();
  while (top->ParentField() != nullptr) {
    top = top->ParentField();
    read_only = read_only || top->ReadOnly();
  }
  const bool calculating = state_ == dsCalcFields;
  // Calculated fields can be written during calculation as well as while editing; other fields
  // only while editing.
  if (top->IsCalculated() ? !(calculating || Editing()) : !Editing()) {
    DatabaseError("Dataset not in edit or insert mode");
  }
  if (read_only && !calculating) {
    DatabaseError("Field '" + field.DisplayName() + "' cannot be modified");
  }
  if (ActiveRecord() == nullptr || top->slot_ < 0) {
    DatabaseError("Field '" + field.DisplayName() + "' is not bound to a column");
  }
}

void TDataSet::FieldChanged(const TField& field) {
  if (!Editing() || override_record_ != nullptr) return;
  modified_ = true;
  const TField* top = &field;
  while (top->ParentField() != nullptr) top = top->ParentField();
  // A calculated field is left out because recalculating would reset the value just written to it.
  if (!top->IsCalculated()) CalculateFields(current_);
}

Variant TDataSet::OldFieldValue(const TField& field) {
  if (!Active() || state_ == dsInsert) return Variant::Null();
  if (state_ == dsEdit) {
    // Edit saved this copy before any change. The result is built before the scope ends, so the
    // field still reads the old record.
    StateScope scope(*this, dsOldValue, &before_edit_record_);
    return field.Value();
  }
  if (CurrentRow() < 0) return Variant::Null();
  scratch_.columns.assign(field_defs_.Count(), Variant::Null());
  InternalReadOldRow(CurrentRow(), scratch_.columns);
  scratch_.calculated = current_.calculated;
  StateScope scope(*this, dsOldValue, &scratch_);
  return field.Value();
}

// --- Filtering

void TDataSet::SetFilterEvaluator(std::shared_ptr<const FilterEvaluator> evaluator) {
  filter_evaluator_ = std::move(evaluator);
}

void TDataSet::CompileFilter() {
  // Clearing first means a filter that is off or blank leaves no predicate behind, and needs no
  // evaluator.
  filter_predicate_ = nullptr;
  if (!filtered_ || base::Trim(filter_).empty()) return;
  if (filter_evaluator_ == nullptr) {
    DatabaseError("Cannot evaluate the filter '" + filter_ +
                  "': the dataset has no filter language");
  }
  filter_predicate_ = filter_evaluator_->Compile(*this, filter_, filter_options_);
}

std::vector<int> TDataSet::VisibleRows() {
  const int count = InternalRowCount();
  std::vector<int> rows;
  rows.reserve(count);
  const bool filtering = filtered_ && (filter_predicate_ || on_filter_record_);
  if (!filtering) {
    for (int row = 0; row < count; ++row) rows.push_back(row);
    return rows;
  }
  Record record;
  for (int row = 0; row < count; ++row) {
    ReadRecord(row, record);
    // Calculated values come before the filter scope, so that a filter can test them too.
    CalculateFields(record);
    StateScope scope(*this, dsFilter, &record);
    bool accept = !filter_predicate_ || filter_predicate_(*this);
    // The handler is asked only about rows the filter text accepted, so a row must pass both.
    if (accept && on_filter_record_) on_filter_record_(this, accept);
    if (accept) rows.push_back(row);
  }
  return rows;
}

// A change that fails (a text the evaluator rejects, a predicate that throws) leaves the
// filter and the rows as they were.
void TDataSet::ApplyFilterChange(std::string text, bool filtered) {
  if (!Active()) {
    filter_ = std::move(text);
    filtered_ = filtered;
    return;
  }
  // Posting a pending edit rebuilds the rows, which needs the old filter; it therefore comes
  // before the filter members are moved out.
  CheckBrowseMode();
  std::string old_text = std::move(filter_);
  const bool old_filtered = filtered_;
  RecordPredicate old_predicate = std::move(filter_predicate_);
  filter_ = std::move(text);
  filtered_ = filtered;
  try {
    CompileFilter();
    visible_ = VisibleRows();
  } catch (...) {
    filter_ = std::move(old_text);
    filtered_ = old_filtered;
    filter_predicate_ = std::move(old_predicate);
    throw;
  }
  // The old position means nothing in the new list. Until First sets a new one, CurrentRow gives a
  // scroll handler -1.
  cursor_ = -1;
  First();
}

void TDataSet::SetFilter(std::string text) {
  if (text == filter_) return;
  if (!filtered_ || !Active()) {
    filter_ = std::move(text);
    return;
  }
  ApplyFilterChange(std::move(text), true);
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  // The text is passed as a copy, since ApplyFilterChange moves filter_ away.
  ApplyFilterChange(filter_, value);
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (options == filter_options_) return;
  const TFilterOptions old = filter_options_;
  // The options must be in place before compiling, which reads them. ApplyFilterChange restores
  // only the text, flag and predicate, so a failure puts the options back here.
  filter_options_ = options;
  if (!filtered_ || !Active()) return;
  try {
    ApplyFilterChange(filter_, true);
  } catch (...) {
    filter_options_ = old;
    throw;
  }
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent e) {
  on_filter_record_ = std::move(e);
  if (filtered_ && Active()) ApplyFilterChange(filter_, true);
}

}  // namespace platform::data
