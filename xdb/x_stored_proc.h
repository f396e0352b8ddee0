// TXStoredProc: a call of a stored procedure that hands its output parameters back, and
// TXADOStoredProc, the ADO kind's driver procedure of XDb.
//
// The component keeps its own Params (inputs and outputs) and the procedure name without
// owner, and owns one driver procedure of its server type, named "StoredProc":
// TOraStoredProc (AutoCommit on, RequiredFields off) for xdtCR_Oracle, TMSStoredProc for
// xdtCR_MSSQL, TXADOStoredProc for the ADO kinds. The driver always receives the name
// qualified with an owner: the native driver connection's Username (when not empty), or the
// DBOwner setting of the calling thread's connection id for ADO.
//
// ExecProc: PrepareProc (the driver describes the procedure from the server and each Params
// entry gives its type, value and direction to the driver parameter of its name, with the
// "@" rules of the SQL Server kinds; entries the procedure lacks are deleted, driver
// parameters Params lacks are appended); the driver procedure is renamed "StoredProc_" and
// a number unique among live objects; the call; the outputs copied back into Params; the
// driver procedure closed. Errors of preparing or calling propagate unchanged and skip the
// remaining steps.
//
// Owned by its data module or by whoever created it in code; registered with (not owning)
// its Connection. One thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/data/dataset.h"
#include "platform/data/params.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/common/da_dataset.h"
#include "xdb/dataset_events.h"
#include "xdb/x_connection.h"

namespace xdb {

// A TADOStoredProc with no behaviour of its own: it lets the SQL monitor tell the
// procedures of XDb from other ADO datasets.
class TXADOStoredProc : public platform::drivers::TADOStoredProc {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TXADOStoredProc() = default;
};

class TXStoredProc : public TXDataSet {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TXStoredProc();
  ~TXStoredProc() override;

  // The driver procedure: a TOraStoredProc, TMSStoredProc or TXADOStoredProc; nullptr after
  // ReleaseDriverObject.
  platform::data::TDataSet* StoredProc() const { return stored_proc_; }

  platform::data::TParams& Params() { return params_; }
  const platform::data::TParams& Params() const { return params_; }
  void SetParams(const platform::data::TParams& value) { params_.Assign(value); }
  // The driver's name (ADO: its command text) without everything up to and including the
  // first ".".
  std::string StoredProcName() const;
  // Stores the name, gives the driver the qualified name (ADO without a connection: the
  // bare name) and, outside loading, runs PrepareProc. THROWS what PrepareProc throws.
  void SetStoredProcName(std::string value);

  // See the top. THROWS the driver's error unchanged (an unknown procedure among them).
  void ExecProc();
  // Nothing while the driver procedure is not attached to a driver connection.
  // THROWS the driver's describe errors.
  void PrepareProc();
  // THROWS platform::base::EDatabaseError "Parameter 'NAME' not found".
  platform::data::TParam& ParamByName(std::string_view name) const {
    return params_.ParamByName(name);
  }

  void ServerTypeChanged(TXDBType new_type) override;
  void ReleaseDriverObject() override;
  void ApplyConnection() override;
  void Loaded() override;

  // --- Events, forwarded from the driver procedure as the query forwards its driver
  // dataset's (without a transfer after BeforeOpen).
#define XDB_PROC_EVENT(Type, Name) \
  const Type& Name() const { return events_.Name; } \
  void Set##Name(Type e) { events_.Name = std::move(e); }
  using TDataSetNotifyEvent = platform::data::TDataSetNotifyEvent;
  using TDataSetErrorEvent = platform::data::TDataSetErrorEvent;
  using TFilterRecordEvent = platform::data::TFilterRecordEvent;
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterCancel)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterClose)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterDelete)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterEdit)
  XDB_PROC_EVENT(platform::drivers::TAfterExecuteEvent, AfterExecute)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterInsert)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterOpen)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterPost)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterRefresh)
  XDB_PROC_EVENT(TDataSetNotifyEvent, AfterScroll)
  XDB_PROC_EVENT(platform::drivers::TUpdateExecuteEvent, AfterUpdateExecute)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeCancel)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeClose)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeDelete)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeEdit)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeInsert)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeOpen)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforePost)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeRefresh)
  XDB_PROC_EVENT(TDataSetNotifyEvent, BeforeScroll)
  XDB_PROC_EVENT(platform::drivers::TUpdateExecuteEvent, BeforeUpdateExecute)
  XDB_PROC_EVENT(TDataSetNotifyEvent, OnCalcFields)
  XDB_PROC_EVENT(TDataSetErrorEvent, OnDeleteError)
  XDB_PROC_EVENT(TDataSetErrorEvent, OnEditError)
  XDB_PROC_EVENT(TFilterRecordEvent, OnFilterRecord)
  XDB_PROC_EVENT(TDataSetNotifyEvent, OnNewRecord)
  XDB_PROC_EVENT(TDataSetErrorEvent, OnPostError)
  XDB_PROC_EVENT(platform::drivers::TUpdateErrorEvent, OnUpdateError)
  XDB_PROC_EVENT(platform::drivers::TUpdateRecordEvent, OnUpdateRecord)
#undef XDB_PROC_EVENT

 private:
  // StoredProcName with the owner in front (see the top); the bare name when there is no
  // owner to put there, empty for an empty name.
  std::string QualifiedName() const;
  // The qualified name to the driver procedure (ADO without a connection: the bare name).
  void GiveDriverName();
  void CopyOutputParams();
  void HookDriverEvents();

  platform::data::TDataSet* stored_proc_ = nullptr;  // owned through the component tree
  platform::data::TParams params_;
  std::string stored_proc_name_;

  DataSetEvents events_;
};

}  // namespace xdb
