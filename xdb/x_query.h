// TXQuery: the row-returning statement component of the data-access layer, and its driver
// datasets TXOraQuery, TXMSQuery and TXADOQuery.
//
// A query keeps its own copies of the statement text (SQL), the parameter list (Params)
// and the dataset settings, and owns one driver dataset of the class that suits its server
// type, always named "Query" (so that a stored provider link "xqryVeiculo.Query" names
// it). The driver dataset can be thrown away and rebuilt for another server type without
// losing any of that: the data source, the provider, the master source and the persistent
// fields move to the new driver dataset.
//
// PARAMETER TRANSFER (TransferParams) runs before every open of the driver dataset (after
// the BeforeOpen handler), before the driver describes its columns, and after every change
// of SQL outside loading:
//   1. the statement text goes to the driver (xdtCR_Oracle only when it changed, so a
//      prepared statement is kept; xdtCR_MSSQL always; ADO unless it has a master source);
//   2. each parameter P of Params gives its data type and value to every driver parameter
//      of its name (ignoring case; ADO lists a name once per occurrence): a null or empty
//      value, a value whose text is empty, and a value that cannot be converted to the data
//      type all reach the driver as null, silently; a P the driver does not have is
//      deleted from Params;
//   3. a driver parameter that Params lacks is appended to Params, without value.
// So after a change of SQL, Params holds one entry per parameter name of the new text in
// order of first appearance, keeping the values of names that stay.
//
// The data modules use a query in one pattern: Close; values through ParamByName; then Open
// and read fields, or let the linked provider open it and pack the rows.
//
// Owned by its data module; registered with (not owning) its Connection; owns its driver
// dataset, its Params and its SQL. One thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/broker/provider/dataset_provider.h"
#include "platform/component/strings.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/data/params.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "xdb/dataset_events.h"
#include "xdb/x_connection.h"

namespace xdb {

using platform::drivers::TCursorLocation;

class TXQuery;

// The three additions every driver dataset of a query makes to its driver's query class:
// field proxies as field classes, the owner's transfer before the columns are described,
// and the owner's link check whenever the cursor state is asked.
class TXOraQuery : public platform::drivers::TOraQuery {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TXOraQuery();

 protected:
  const platform::component::TClassInfo* GetFieldClass(
      platform::data::TFieldType type) const override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override;
};

class TXMSQuery : public platform::drivers::TMSQuery {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TXMSQuery();

 protected:
  const platform::component::TClassInfo* GetFieldClass(
      platform::data::TFieldType type) const override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override;
};

class TXADOQuery : public platform::drivers::TADOQuery {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TXADOQuery();

 protected:
  const platform::component::TClassInfo* GetFieldClass(
      platform::data::TFieldType type) const override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override;
};

class TXQuery : public TXDataSet {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Creates the driver dataset of the calling thread's server type, unattached.
  TXQuery();
  // Unregisters from the connection; frees the driver dataset, Params and SQL.
  ~TXQuery() override;

  // The driver dataset ("Query"); nullptr only after ReleaseDriverObject.
  platform::data::TDataSet* Query() const { return query_; }

  // --- Stored properties (see the property rules at the top of x_query.cpp)
  bool Active() const;
  // While the description is read: remembered for Loaded. Otherwise the driver's Active.
  // THROWS what opening or closing the driver dataset throws.
  void SetActive(bool value);
  bool CachedUpdates() const;
  void SetCachedUpdates(bool value);
  std::string Filter() const;
  void SetFilter(std::string value);
  bool Filtered() const;
  void SetFiltered(bool value);
  std::string IndexFieldNames() const;
  void SetIndexFieldNames(std::string value);
  platform::data::TDataSource* MasterSource() const;
  void SetMasterSource(platform::data::TDataSource* value);
  bool ParamCheck() const;
  void SetParamCheck(bool value);
  platform::data::TParams& Params() { return params_; }
  const platform::data::TParams& Params() const { return params_; }
  void SetParams(const platform::data::TParams& value) { params_.Assign(value); }
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  // The own list; its text always equals the driver's statement text. Every change of it
  // (assignment or editing in place) is a change of the statement (see the top).
  platform::component::TStringList& SQL() { return sql_; }
  const platform::component::TStringList& SQL() const { return sql_; }
  void SetSQL(const platform::component::TStrings& value) { sql_.Assign(value); }
  bool UniDirectional() const;
  void SetUniDirectional(bool value);
  platform::data::TDataSource* DataSource() const { return data_source_; }
  // Links value to the driver dataset (unlinking it from another query first) and
  // detaches the current one.
  void SetDataSource(platform::data::TDataSource* value);
  platform::broker::TDataSetProvider* Provider() const { return provider_; }
  void SetProvider(platform::broker::TDataSetProvider* value);
  TCursorLocation CursorLocation() const;
  void SetCursorLocation(TCursorLocation value);

  // --- Operations
  // THROWS the driver's errors unchanged; EDatabaseError without a driver dataset (after
  // the Connection was set to none).
  void Open();
  void Close();
  // The parameter of Params with that name, ignoring case.
  // THROWS platform::base::EDatabaseError "Parameter 'NAME' not found".
  platform::data::TParam& ParamByName(std::string_view name) const {
    return params_.ParamByName(name);
  }
  // The driver dataset's field of that name; nullptr without a driver dataset.
  // THROWS platform::base::EDatabaseError "Field 'NAME' not found".
  platform::data::TField* FieldByName(std::string_view name) const;
  // The driver dataset's record count; 0 without one.
  int RecordCount() const;

  // See PARAMETER TRANSFER at the top. Never throws for a parameter value.
  void TransferParams();
  // Drops a DataSource or Provider link whose dataset is no longer the driver dataset
  // (through the same path as assigning none). Nothing while loading.
  void CheckLinks();

  void ServerTypeChanged(TXDBType new_type) override;
  void ReleaseDriverObject() override;
  void ApplyConnection() override;
  // ApplyConnection, then opens the query when the description stored it active.
  void Loaded() override;
  // The fields and aggregate fields of the driver dataset that root owns.
  void GetChildren(const std::function<void(platform::component::TComponent&)>& proc,
                   const platform::component::TComponent& root) const override;

  // --- Events, forwarded from the driver dataset with the driver dataset as argument.
  // BeforeOpen is followed by TransferParams, always. The Execute, Fetch and update
  // events come from the native drivers only; the update-execute events from
  // xdtCR_Oracle only.
#define XDB_QUERY_EVENT(Type, Name) \
  const Type& Name() const { return events_.Name; } \
  void Set##Name(Type e) { events_.Name = std::move(e); }
  using TDataSetNotifyEvent = platform::data::TDataSetNotifyEvent;
  using TDataSetErrorEvent = platform::data::TDataSetErrorEvent;
  using TFilterRecordEvent = platform::data::TFilterRecordEvent;
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterCancel)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterClose)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterDelete)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterEdit)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterInsert)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterOpen)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterPost)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterRefresh)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterScroll)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeCancel)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeClose)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeDelete)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeEdit)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeInsert)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeOpen)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforePost)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeRefresh)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, BeforeScroll)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, OnCalcFields)
  XDB_QUERY_EVENT(TDataSetErrorEvent, OnDeleteError)
  XDB_QUERY_EVENT(TDataSetErrorEvent, OnEditError)
  XDB_QUERY_EVENT(TFilterRecordEvent, OnFilterRecord)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, OnNewRecord)
  XDB_QUERY_EVENT(TDataSetErrorEvent, OnPostError)
  XDB_QUERY_EVENT(platform::drivers::TAfterExecuteEvent, AfterExecute)
  XDB_QUERY_EVENT(TDataSetNotifyEvent, AfterFetch)
  XDB_QUERY_EVENT(platform::drivers::TBeforeFetchEvent, BeforeFetch)
  XDB_QUERY_EVENT(platform::drivers::TUpdateErrorEvent, OnUpdateError)
  XDB_QUERY_EVENT(platform::drivers::TUpdateRecordEvent, OnUpdateRecord)
  XDB_QUERY_EVENT(platform::drivers::TUpdateExecuteEvent, AfterUpdateExecute)
  XDB_QUERY_EVENT(platform::drivers::TUpdateExecuteEvent, BeforeUpdateExecute)
#undef XDB_QUERY_EVENT

 protected:
  void Notification(platform::component::TComponent* component,
                    platform::component::TOperation operation) override;

 private:
  void SQLChanged();
  void HookDriverEvents();
  void CreateDriverDataSet(TXDBType type);
  // Clears a link field and stops watching its component unless another link names it.
  template <typename C>
  void DropLink(C*& link);
  void ForgetIfUnused(platform::component::TComponent& component);

  bool streamed_active_ = false;
  platform::data::TDataSet* query_ = nullptr;  // owned through the component tree
  platform::data::TDataSource* data_source_ = nullptr;
  platform::broker::TDataSetProvider* provider_ = nullptr;
  mutable bool active_ = false;
  mutable std::string filter_;
  mutable bool filtered_ = false;
  mutable std::string index_field_names_;
  mutable platform::data::TDataSource* master_source_ = nullptr;
  mutable bool param_check_ = true;
  platform::data::TParams params_;
  mutable bool read_only_ = false;
  platform::component::TStringList sql_;
  mutable bool unidirectional_ = false;
  mutable bool cached_updates_ = false;
  mutable TCursorLocation cursor_location_ = platform::drivers::clUseClient;

  DataSetEvents events_;
};

}  // namespace xdb
