// TCustomDADataSet: the row-returning statement of the native driver families (TOraQuery,
// TMSQuery, and the stored procedures). It runs its SQL text with its Params on the
// attached connection, fetches every row when it opens, and serves them through the
// dataset framework (dataset.h).
//
// Statement text and parameters: with ParamCheck on, every change of SQL lists the text's
// parameters again, once per name in order of first appearance, keeping the values of
// names that stay. Values go to the server as da_values.h says (an empty text is null).
//
// Preparing: Prepare (or an open, or ExecSQL) prepares the text, which the monitors hear as
// tfQPrepare; it stays prepared until the text changes, the connection goes, or the
// dataset closes without Options.KeepPrepared, so a statement kept prepared is opened
// again with new values without being prepared again.
//
// Columns: FieldDefs come from the result's column types (da_values.h), integers as
// ftFloat where the family says so (IntegersAsFloat). Field classes come from
// GetFieldClass, which a subclass may answer with its own classes.
//
// IndexFieldNames orders the fetched rows locally (names separated by ';', ascending);
// Filter/Filtered use the client dataset's filter language. A MasterSource gives each
// parameter named as one of the master's fields that field's current value whenever the
// dataset runs (it does not reopen by itself when the master moves). The rows are read-only: CachedUpdates and the update events are kept for
// their users but no edit reaches the server. FetchAll and UniDirectional are kept too:
// every open fetches all rows, and the cursor moves both ways.
//
// Owned by its owner component; attached to (not owning) a connection, which must outlive
// it or detach it first. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component/strings.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/data/params.h"
#include "platform/drivers/common/da_connection.h"

namespace platform::drivers {

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

using TAfterExecuteEvent = component::TEvent<component::TObject*, bool>;
using TBeforeFetchEvent = component::TEvent<data::TDataSet*, bool&>;
using TUpdateErrorEvent =
    component::TEvent<data::TDataSet*, base::EDatabaseError&, TUpdateKind, TUpdateAction&>;
using TUpdateRecordEvent = component::TEvent<data::TDataSet*, TUpdateKind, TUpdateAction&>;
using TUpdateExecuteEvent = component::TEvent<data::TDataSet*, TUpdateKind, data::TParams&>;

struct TDADataSetOptions {
  bool RequiredFields = true;  // fields of NOT NULL columns are required
  bool KeepPrepared = false;   // stay prepared after a close
  bool AutoPrepare = false;    // prepare before the first execution (SQL Server)
};

class TCustomDADataSet : public data::TDataSet {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  ~TCustomDADataSet() override;

  component::TStringList& SQL() { return sql_; }
  const component::TStringList& SQL() const { return sql_; }
  void SetSQL(const component::TStrings& lines) { sql_.Assign(lines); }
  data::TParams& Params() { return params_; }
  const data::TParams& Params() const { return params_; }
  void SetParams(const data::TParams& params) { params_.Assign(params); }
  // THROWS base::EDatabaseError "Parameter 'NAME' not found".
  data::TParam& ParamByName(std::string_view name) const { return params_.ParamByName(name); }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }

  bool AutoCommit() const { return auto_commit_; }
  void SetAutoCommit(bool value) { auto_commit_ = value; }
  bool FetchAll() const { return fetch_all_; }
  void SetFetchAll(bool value) { fetch_all_ = value; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool UniDirectional() const { return unidirectional_; }
  void SetUniDirectional(bool value) { unidirectional_ = value; }
  bool CachedUpdates() const { return cached_updates_; }
  void SetCachedUpdates(bool value) { cached_updates_ = value; }
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // An open dataset is ordered again at once.
  void SetIndexFieldNames(std::string value);
  data::TDataSource* MasterSource() const { return master_source_; }
  // The query is told when the source goes.
  void SetMasterSource(data::TDataSource* source);
  TDADataSetOptions& Options() { return options_; }
  const TDADataSetOptions& Options() const { return options_; }

  // REQUIRES: a connection. THROWS the family's error.
  virtual void Prepare();
  void UnPrepare() noexcept;
  bool Prepared() const { return prepared_; }
  // Runs the statement; a statement with rows is opened, one without is executed.
  // THROWS the family's error.
  void Execute();
  void ExecSQL() { Execute(); }
  // The rows the last execution wrote.
  std::int64_t RowsAffected() const { return rows_affected_; }

  const TAfterExecuteEvent& AfterExecute() const { return after_execute_; }
  void SetAfterExecute(TAfterExecuteEvent e) { after_execute_ = std::move(e); }
  const TBeforeFetchEvent& BeforeFetch() const { return before_fetch_; }
  void SetBeforeFetch(TBeforeFetchEvent e) { before_fetch_ = std::move(e); }
  const data::TDataSetNotifyEvent& AfterFetch() const { return after_fetch_; }
  void SetAfterFetch(data::TDataSetNotifyEvent e) { after_fetch_ = std::move(e); }
  const TUpdateErrorEvent& OnUpdateError() const { return on_update_error_; }
  void SetOnUpdateError(TUpdateErrorEvent e) { on_update_error_ = std::move(e); }
  const TUpdateRecordEvent& OnUpdateRecord() const { return on_update_record_; }
  void SetOnUpdateRecord(TUpdateRecordEvent e) { on_update_record_ = std::move(e); }
  const TUpdateExecuteEvent& BeforeUpdateExecute() const { return before_update_execute_; }
  void SetBeforeUpdateExecute(TUpdateExecuteEvent e) { before_update_execute_ = std::move(e); }
  const TUpdateExecuteEvent& AfterUpdateExecute() const { return after_update_execute_; }
  void SetAfterUpdateExecute(TUpdateExecuteEvent e) { after_update_execute_ = std::move(e); }

  // Told by the connection when it disconnects or goes.
  void ConnectionClosing() noexcept;
  void ConnectionDestroyed() noexcept;

 protected:
  TCustomDADataSet();

  TCustomDAConnection* DAConnection() const { return connection_; }
  // Attaches to connection (nullptr: none), closing the dataset first.
  void SetDAConnection(TCustomDAConnection* connection);
  // Whether integer columns become ftFloat fields.
  virtual bool IntegersAsFloat() const { return false; }
  // The text the server runs; the SQL text unless a subclass builds its own.
  virtual std::string StatementText() const { return sql_.Text(); }
  // Runs the statement on the connection and returns its result; a stored procedure runs
  // a call instead. THROWS the family's error.
  virtual dbserver::Result RunOnConnection();
  // Tells the monitors (and, with KeepPrepared, remembers) that the text is prepared.
  void MarkPrepared();
  TCustomDAConnection& RequireConnection() const;

  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRowCount() const override { return static_cast<int>(order_.size()); }
  void InternalReadRow(int row, data::TRecordBuffer& record) const override;
  bool CanModify() const override { return false; }
  void Notification(component::TComponent* component, component::TOperation operation) override;

 private:
  void SQLChanged();
  void TakeMasterValues();
  void DescribeColumns(const dbserver::Result& result);
  void SortRows();

  TCustomDAConnection* connection_ = nullptr;
  component::TStringList sql_;
  data::TParams params_;
  bool param_check_ = true;
  bool auto_commit_ = true;
  bool fetch_all_ = false;
  bool read_only_ = false;
  bool unidirectional_ = false;
  bool cached_updates_ = false;
  std::string index_field_names_;
  data::TDataSource* master_source_ = nullptr;
  TDADataSetOptions options_;

  bool prepared_ = false;
  bool pending_ = false;  // Execute fetched the rows that the next InternalOpen serves
  std::int64_t rows_affected_ = 0;
  std::vector<dbserver::ColumnInfo> columns_;
  std::vector<dbserver::Row> rows_;
  std::vector<int> order_;  // row numbers in IndexFieldNames order

  TAfterExecuteEvent after_execute_;
  TBeforeFetchEvent before_fetch_;
  data::TDataSetNotifyEvent after_fetch_;
  TUpdateErrorEvent on_update_error_;
  TUpdateRecordEvent on_update_record_;
  TUpdateExecuteEvent before_update_execute_, after_update_execute_;
};

}  // namespace platform::drivers
