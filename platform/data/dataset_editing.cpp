// TDataSet: editing, inserting, posting, cancelling, deleting and refreshing.
#include "platform/data/dataset.h"
#include "platform/data/db_errors.h"

namespace platform::data {

// Repeats the step until it succeeds or an error leaves the loop, so the step must bear being run
// again. Only EDatabaseError reaches the handler, and a handler that leaves the action alone gets
// daFail, which rethrows the original error.
template <typename Step>
void TDataSet::RunWithErrorHandler(const TDataSetErrorEvent& handler, Step&& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (base::EDatabaseError& e) {
      if (!handler) throw;
      TDataAction action = daFail;
      handler(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

int TDataSet::InternalPost(const TRecordBuffer& /*record*/, const PostTarget& /*target*/) {
  DatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::InternalDelete(int /*row*/) { DatabaseError("Cannot modify a read-only dataset"); }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (!Editing()) return;
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (Editing()) return;
  if (IsEmpty()) return Insert();
  CheckCanModify();
  Raise(before_edit_, this);
  RunWithErrorHandler(on_edit_error_, [this] { InternalEdit(CurrentRow()); });
  // OldFieldValue reads this copy while editing, so it is taken before any field can change.
  before_edit_record_ = current_;
  state_ = dsEdit;
  modified_ = false;
  Raise(after_edit_, this);
}

void TDataSet::Insert() { InsertRecord(PostTarget::Kind::kInsert); }
void TDataSet::Append() { InsertRecord(PostTarget::Kind::kAppend); }

void TDataSet::InsertRecord(PostTarget::Kind kind) {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  Raise(before_insert_, this);
  Raise(before_scroll_, this);
  insert_target_.kind = kind;
  // The position is fixed now because Post uses it later; with no current row it is the end of the
  // storage.
  insert_target_.row = CurrentRow() < 0 ? InternalRowCount() : CurrentRow();
  current_.columns.assign(field_defs_.Count(), base::Variant::Null());
  current_.calculated.assign(calculated_count_, base::Variant::Null());
  InternalInitRecord(current_.columns);
  has_current_ = true;
  // Fields accept values only in an editing state, so this precedes OnNewRecord, whose handler
  // assigns defaults.
  state_ = dsInsert;
  try {
    CalculateFields(current_);
    Raise(on_new_record_, this);
  } catch (...) {
    state_ = dsBrowse;
    // The cursor was not moved by the insert, so this brings back the row it stood on.
    LoadCurrent();
    throw;
  }
  // Values that OnNewRecord gave are defaults, not an edit: an untouched new record is
  // cancelled, not posted, when the cursor moves on.
  modified_ = false;
  Raise(after_insert_, this);
  Raise(after_scroll_, this);
}

void TDataSet::CheckRequiredFields() const {
  for (const TField* field : fields_) {
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->IsNull()) {
      DatabaseError("Field '" + field->DisplayName() + "' must have a value");
    }
  }
}

void TDataSet::Post() {
  CheckActive();
  if (!Editing()) return;
  Raise(before_post_, this);
  const PostTarget target =
      state_ == dsEdit ? PostTarget{PostTarget::Kind::kEdit, CurrentRow()} : insert_target_;
  int row = 0;
  RunWithErrorHandler(on_post_error_, [&] {
    // Checking inside the retried step lets an error handler fill in the missing value and answer
    // daRetry.
    CheckRequiredFields();
    row = InternalPost(current_.columns, target);
  });
  // Reached only after success: a failed post stays in its editing state with the entered values.
  state_ = dsBrowse;
  modified_ = false;
  Resync(row);
  Raise(after_post_, this);
}

void TDataSet::Cancel() {
  CheckActive();
  if (!Editing()) return;
  Raise(before_cancel_, this);
  InternalCancel();
  state_ = dsBrowse;
  modified_ = false;
  LoadCurrent();
  Raise(after_cancel_, this);
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet posted has no stored row to delete, so dropping it is enough.
  if (state_ == dsInsert) return Cancel();
  if (IsEmpty()) DatabaseError("Cannot perform this operation on an empty dataset");
  CheckCanModify();
  Raise(before_delete_, this);
  Raise(before_scroll_, this);
  const int row = CurrentRow();
  RunWithErrorHandler(on_delete_error_, [&] { InternalDelete(row); });
  state_ = dsBrowse;
  modified_ = false;
  // The deleted row's number now selects the nearest visible row at or after it, or else the last.
  Resync(row);
  Raise(after_delete_, this);
  Raise(after_scroll_, this);
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  Raise(before_refresh_, this);
  const int row = CurrentRow();
  InternalRefresh();
  // With no current row before the refresh, the cursor goes to the first visible row.
  Resync(row < 0 ? 0 : row);
  Raise(after_refresh_, this);
}

}  // namespace platform::data
