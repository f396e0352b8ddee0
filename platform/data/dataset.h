// TDataSet: a cursor over rows, with fields, navigation, filtering, editing and events.
//
// TDataSet keeps the cursor, the state, the fields and the events; where the rows come
// from and where edits go is its subclass's business. A driver dataset fetches every row of
// its statement when it opens; a client dataset keeps rows in memory, in its index's
// order, with a change log. Both see the same protocol.
//
// THE SUBCLASS PROTOCOL
//
// Rows are numbered 0..InternalRowCount()-1 in the subclass's order (its index, or the
// statement's). Records travel as TRecordBuffer (record_buffer.h): one value per column of
// FieldDefs().
//
//   Open:    BeforeOpen; InternalOpen (the subclass makes its rows available and fills
//            FieldDefs to describe them); the dataset binds its fields: persistent fields
//            by name to the column definitions (a missing column or a column of another
//            kind fails the open), or, without persistent fields, default fields created
//            from FieldDefs with the classes that GetFieldClass names; the filter runs over
//            every row (InternalReadRow); the first row becomes current; AfterOpen;
//            AfterScroll when there is a row. A failure after InternalOpen succeeded calls
//            InternalClose and leaves the dataset closed.
//   Close:   BeforeClose; InternalClose (the subclass drops its rows); default fields are
//            destroyed, persistent fields unbound (they keep their properties); AfterClose.
//   Reading: InternalReadRow(row, record) whenever a row becomes current and for each row
//            the filter looks at; InternalReadOldRow for OldValue. Must not change rows.
//   Edit:    InternalEdit(row) before the state changes (may refuse by throwing).
//   Post:    InternalPost(record, target) stores the edited or inserted record and returns
//            the row number it has afterwards (an index may place it anywhere); rows may
//            shift. The dataset then filters again and keeps the posted row current (the
//            next visible one when the filter rejects it).
//   Delete:  InternalDelete(row); the next row becomes current.
//   Cancel:  InternalCancel; the current row is read again.
//   Refresh: InternalRefresh re-reads the rows; the cursor stays on the same row number.
//   Describe without opening: FieldDefs().Update() calls InternalInitFieldDefs.
//   The subclass changed its rows on its own (loaded new data, switched index):
//            it calls ReloadRows.
//
// Every operation that needs an open dataset throws EDatabaseError "Cannot perform this
// operation on a closed dataset" when it is closed. Editing requires CanModify().
// Navigation, Refresh, Insert and a filter change first post a modified record (or cancel
// an unmodified one), as CheckBrowseMode does; Close discards it.
//
// Errors of InternalEdit, InternalPost (and the required-field check before it) and
// InternalDelete that are EDatabaseError go to OnEditError, OnPostError and OnDeleteError
// when assigned: the handler answers daFail (raise the error), daAbort (raise EAbort) or
// daRetry (run the step again).
//
// The filter: with Filtered on, a row is visible when the compiled Filter text (filter.h)
// accepts it and then OnFilterRecord, when assigned, accepts it. RecordCount, RecNo and the
// navigation count visible rows only.
//
// Calculated fields are computed by OnCalcFields (state dsCalcFields) when a row becomes
// current, for each row the filter looks at, and after each change of a data field while
// editing. Lookup fields are not resolved; they read null unless OnCalcFields sets them.
//
// Destruction closes the dataset without events and without InternalClose (a subclass's
// destructor releases what it holds), destroys the default fields and detaches the
// persistent ones, which live on with their owner.
//
// A dataset, its fields and its subclass belong to one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/data/db_types.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/filter.h"
#include "platform/data/record_buffer.h"

namespace platform::data {

class TDataSet;

using TDataSetNotifyEvent = component::TEvent<TDataSet*>;
using TDataSetErrorEvent = component::TEvent<TDataSet*, base::EDatabaseError&, TDataAction&>;
using TFilterRecordEvent = component::TEvent<TDataSet*, bool&>;

class TDataSet : public component::TComponent {
 public:
  TDataSet();
  ~TDataSet() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Opening and state
  // Asks IsCursorOpen.
  bool Active() const;
  // While the dataset is loading, only remembered; Loaded then opens it.
  // THROWS what Open or Close throw.
  void SetActive(bool value);
  // THROWS what the events and the subclass throw, and EDatabaseError when a persistent
  // field has no column ("Field 'NAME' not found") or a column of another kind ("Type
  // mismatch for field 'NAME', expecting: A actual: B"), or a column has no field class.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  // A field changed since Edit or Insert.
  bool Modified() const { return modified_; }
  // Whether Edit, Insert, Append and Delete may run; the base says no.
  virtual bool CanModify() const { return false; }

  // --- Fields
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  // The field of that name (ignoring ASCII case), a nested field by its full name
  // ("ENDERECO.CIDADE"), or nullptr.
  TField* FindField(std::string_view name) const;
  // THROWS EDatabaseError "Field 'NAME' not found".
  TField& FieldByName(std::string_view name) const;
  // True while open with fields that the dataset created.
  bool DefaultFields() const { return !default_fields_.empty(); }

  // --- Navigation (REQUIRES: open, except the reads, which give true, true, 0, 0 when closed)
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance rows; returns how many rows it moved (negative backwards).
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return visible_.empty(); }
  int RecordCount() const { return static_cast<int>(visible_.size()); }
  // The position of the current row among the visible ones, from 1; 0 without one (or
  // while inserting).
  int RecNo() const;
  void SetRecNo(int rec_no) { MoveBy(rec_no - RecNo()); }

  // --- Editing (REQUIRES: open and CanModify(), except Post and Cancel outside editing,
  // which do nothing)
  // Edit of an empty dataset inserts.
  void Edit();
  // A new record before the current one (Insert) or after the last (Append); its fields
  // start null, then OnNewRecord may set them.
  void Insert();
  void Append();
  // THROWS EDatabaseError "Field 'NAME' must have a value" for a required data field
  // that is null (through OnPostError), and what the subclass throws.
  void Post();
  void Cancel();
  // Deletes the current row; while inserting, cancels the insert.
  // THROWS EDatabaseError "Cannot perform this operation on an empty dataset".
  void Delete();
  void Refresh();
  // Posts a modified record, cancels an unmodified one; nothing in browse mode.
  void CheckBrowseMode();

  // --- Filtering
  const std::string& Filter() const { return filter_; }
  // THROWS what the evaluator throws while the filter is on and the dataset open; the
  // filter text and rows are then unchanged.
  void SetFilter(std::string text);
  bool Filtered() const { return filtered_; }
  // THROWS as SetFilter, and EDatabaseError when a filter text is set but no evaluator.
  void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filter_options_; }
  void SetFilterOptions(TFilterOptions options);
  void SetFilterEvaluator(std::shared_ptr<const FilterEvaluator> evaluator);

  // --- Events
  const TDataSetNotifyEvent& BeforeOpen() const { return before_open_; }
  void SetBeforeOpen(TDataSetNotifyEvent e) { before_open_ = std::move(e); }
  const TDataSetNotifyEvent& AfterOpen() const { return after_open_; }
  void SetAfterOpen(TDataSetNotifyEvent e) { after_open_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeClose() const { return before_close_; }
  void SetBeforeClose(TDataSetNotifyEvent e) { before_close_ = std::move(e); }
  const TDataSetNotifyEvent& AfterClose() const { return after_close_; }
  void SetAfterClose(TDataSetNotifyEvent e) { after_close_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeInsert() const { return before_insert_; }
  void SetBeforeInsert(TDataSetNotifyEvent e) { before_insert_ = std::move(e); }
  const TDataSetNotifyEvent& AfterInsert() const { return after_insert_; }
  void SetAfterInsert(TDataSetNotifyEvent e) { after_insert_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeEdit() const { return before_edit_; }
  void SetBeforeEdit(TDataSetNotifyEvent e) { before_edit_ = std::move(e); }
  const TDataSetNotifyEvent& AfterEdit() const { return after_edit_; }
  void SetAfterEdit(TDataSetNotifyEvent e) { after_edit_ = std::move(e); }
  const TDataSetNotifyEvent& BeforePost() const { return before_post_; }
  void SetBeforePost(TDataSetNotifyEvent e) { before_post_ = std::move(e); }
  const TDataSetNotifyEvent& AfterPost() const { return after_post_; }
  void SetAfterPost(TDataSetNotifyEvent e) { after_post_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeCancel() const { return before_cancel_; }
  void SetBeforeCancel(TDataSetNotifyEvent e) { before_cancel_ = std::move(e); }
  const TDataSetNotifyEvent& AfterCancel() const { return after_cancel_; }
  void SetAfterCancel(TDataSetNotifyEvent e) { after_cancel_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeDelete() const { return before_delete_; }
  void SetBeforeDelete(TDataSetNotifyEvent e) { before_delete_ = std::move(e); }
  const TDataSetNotifyEvent& AfterDelete() const { return after_delete_; }
  void SetAfterDelete(TDataSetNotifyEvent e) { after_delete_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeScroll() const { return before_scroll_; }
  void SetBeforeScroll(TDataSetNotifyEvent e) { before_scroll_ = std::move(e); }
  const TDataSetNotifyEvent& AfterScroll() const { return after_scroll_; }
  void SetAfterScroll(TDataSetNotifyEvent e) { after_scroll_ = std::move(e); }
  const TDataSetNotifyEvent& BeforeRefresh() const { return before_refresh_; }
  void SetBeforeRefresh(TDataSetNotifyEvent e) { before_refresh_ = std::move(e); }
  const TDataSetNotifyEvent& AfterRefresh() const { return after_refresh_; }
  void SetAfterRefresh(TDataSetNotifyEvent e) { after_refresh_ = std::move(e); }
  const TDataSetNotifyEvent& OnCalcFields() const { return on_calc_fields_; }
  void SetOnCalcFields(TDataSetNotifyEvent e) { on_calc_fields_ = std::move(e); }
  const TDataSetNotifyEvent& OnNewRecord() const { return on_new_record_; }
  void SetOnNewRecord(TDataSetNotifyEvent e) { on_new_record_ = std::move(e); }
  const TDataSetErrorEvent& OnDeleteError() const { return on_delete_error_; }
  void SetOnDeleteError(TDataSetErrorEvent e) { on_delete_error_ = std::move(e); }
  const TDataSetErrorEvent& OnEditError() const { return on_edit_error_; }
  void SetOnEditError(TDataSetErrorEvent e) { on_edit_error_ = std::move(e); }
  const TDataSetErrorEvent& OnPostError() const { return on_post_error_; }
  void SetOnPostError(TDataSetErrorEvent e) { on_post_error_ = std::move(e); }
  const TFilterRecordEvent& OnFilterRecord() const { return on_filter_record_; }
  // While the filter is on and the dataset open, filters again with the new handler.
  void SetOnFilterRecord(TFilterRecordEvent e);

  // Opens the dataset when the description said Active = True.
  void Loaded() override;

 protected:
  // Where InternalPost puts a record.
  struct PostTarget {
    enum class Kind { kEdit, kInsert, kAppend };
    Kind kind = Kind::kEdit;
    // kEdit: the row being edited; kInsert: the row to insert before (InternalRowCount()
    // for the end); kAppend: unused.
    int row = 0;
  };

  // --- The subclass protocol (see the top of this file)
  virtual void InternalInitFieldDefs() {}
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual int InternalRowCount() const = 0;
  // record arrives sized to FieldDefs().Count() and filled with null.
  virtual void InternalReadRow(int row, TRecordBuffer& record) const = 0;
  // The row as it was before changes the subclass keeps apart; the base reads the row.
  virtual void InternalReadOldRow(int row, TRecordBuffer& record) const {
    InternalReadRow(row, record);
  }
  virtual void InternalEdit(int /*row*/) {}
  // A new record's values before OnNewRecord; the base leaves them null.
  virtual void InternalInitRecord(TRecordBuffer& /*record*/) {}
  // THROWS EDatabaseError "Cannot modify a read-only dataset" in the base.
  virtual int InternalPost(const TRecordBuffer& record, const PostTarget& target);
  // THROWS EDatabaseError "Cannot modify a read-only dataset" in the base.
  virtual void InternalDelete(int row);
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  // Whether the rows are available: from the end of a successful open to the close.
  virtual bool IsCursorOpen() const { return cursor_open_; }
  // The class of a default field for a column of that type; the framework's table
  // (field_factory.h) in the base. nullptr: the type has no field class.
  virtual const component::TClassInfo* GetFieldClass(TFieldType type) const;

  // The subclass changed its rows: filter again and make the first row current (without
  // scroll events). REQUIRES: open, in browse mode.
  void ReloadRows();
  // The row number of the current record; -1 without one.
  int CurrentRow() const;

 private:
  friend class TField;
  friend class TFieldDefs;
  class StateScope;

  // The values a field can read: the columns of a record and its calculated fields.
  struct Record {
    TRecordBuffer columns;
    std::vector<base::Variant> calculated;
  };

  void CheckActive() const;
  void CheckCanModify() const;
  bool Editing() const { return state_ == dsEdit || state_ == dsInsert; }
  void DoOpen();
  void DoClose(bool raise_events);
  // Drops the rows, the bindings and the default fields; never throws.
  void CloseCursor() noexcept;
  void BindFields();
  void BindChildren(TObjectField& parent, const TFieldDef& def);
  void CreateDefaultFields();
  void CreateDefaultField(const TFieldDef& def, TObjectField* parent);
  void DestroyDefaultFields() noexcept;
  void UnbindFields() noexcept;

  void InsertRecord(PostTarget::Kind kind);
  // Runs step, passing its EDatabaseError to handler as described at the top.
  template <typename Step>
  void RunWithErrorHandler(const TDataSetErrorEvent& handler, Step&& step);
  void CheckRequiredFields() const;

  // Filtering and the cursor.
  void CompileFilter();
  std::vector<int> VisibleRows();
  // Filters again and makes current the visible row at or after row (the last one when
  // none is).
  void Resync(int row);
  void ReadRecord(int row, Record& record) const;
  void LoadCurrent();
  void CalculateFields(Record& record);
  void ApplyFilterChange(std::string text, bool filtered);

  // What fields read and write now; nullptr: no record.
  const Record* ActiveRecord() const;
  Record* ActiveRecord();
  const base::Variant* ReadSlot(const TField& field) const;
  base::Variant* WriteSlot(const TField& field);
  void CheckFieldWrite(const TField& field) const;
  void FieldChanged(const TField& field);
  base::Variant OldFieldValue(const TField& field);

  static void Raise(const TDataSetNotifyEvent& event, TDataSet* dataset) {
    if (event) event(dataset);
  }

  TDataSetState state_ = dsInactive;
  bool cursor_open_ = false;
  bool streamed_active_ = false;
  bool modified_ = false;
  TFields fields_;
  TFieldDefs field_defs_;
  std::vector<TField*> default_fields_;  // created at open, children included, in order
  int calculated_count_ = 0;

  std::vector<int> visible_;  // row numbers that pass the filter, in row order
  int cursor_ = -1;           // index into visible_; -1 when empty
  bool bof_ = true;
  bool eof_ = true;
  Record current_;  // the current row, or the record being edited or inserted
  bool has_current_ = false;
  Record before_edit_record_;          // the current row when Edit started
  Record scratch_;                     // a row being filtered or read for OldValue
  Record* override_record_ = nullptr;  // set while calculating, filtering, reading OldValue
  PostTarget insert_target_;

  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filter_options_;
  std::shared_ptr<const FilterEvaluator> filter_evaluator_;
  RecordPredicate filter_predicate_;

  TDataSetNotifyEvent before_open_, after_open_, before_close_, after_close_;
  TDataSetNotifyEvent before_insert_, after_insert_, before_edit_, after_edit_;
  TDataSetNotifyEvent before_post_, after_post_, before_cancel_, after_cancel_;
  TDataSetNotifyEvent before_delete_, after_delete_, before_scroll_, after_scroll_;
  TDataSetNotifyEvent before_refresh_, after_refresh_, on_calc_fields_, on_new_record_;
  TDataSetErrorEvent on_delete_error_, on_edit_error_, on_post_error_;
  TFilterRecordEvent on_filter_record_;
};

}  // namespace platform::data
