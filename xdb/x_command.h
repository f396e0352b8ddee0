// TXCommand: a statement without rows (insert, update, delete, session settings, COMMIT).
//
// Like the query it keeps its own SQL and Params and owns one driver command of its server
// type, named "Command": TOraSQL (AutoCommit on) for xdtCR_Oracle, TMSSQL for xdtCR_MSSQL,
// TADOCommand for the ADO kinds. The command's text and parameter values reach the driver
// right before Execute (TransferParams), as for the query, with these differences: the text
// is given to the driver every time; each parameter is matched with the driver parameter
// found under its name (ADO, which lists a name once per occurrence: every occurrence, so
// that a name used twice never goes null the second time).
//
// A command created in code has one Params entry per parameter name of its text, in order of
// first appearance, as soon as its SQL is set (outside loading).
//
// Owned by its data module or by whoever created it in code; registered with (not owning)
// its Connection, which it must not outlive. One thread at a time.
#pragma once

#include <string_view>

#include "platform/component/strings.h"
#include "platform/data/params.h"
#include "platform/drivers/common/da_dataset.h"
#include "xdb/x_connection.h"

namespace xdb {

class TXCommand : public TXDataSet {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TXCommand();
  ~TXCommand() override;

  // The driver command: a TOraSQL, TMSSQL or TADOCommand; nullptr after ReleaseDriverObject.
  platform::component::TComponent* Command() const { return command_; }

  // The own list; its text always equals the driver's. A change transfers parameters
  // outside loading.
  platform::component::TStringList& SQL() { return sql_; }
  const platform::component::TStringList& SQL() const { return sql_; }
  void SetSQL(const platform::component::TStrings& value) { sql_.Assign(value); }
  // Reads the driver's value.
  bool ParamCheck() const;
  void SetParamCheck(bool value);
  platform::data::TParams& Params() { return params_; }
  const platform::data::TParams& Params() const { return params_; }
  void SetParams(const platform::data::TParams& value) { params_.Assign(value); }

  // TransferParams, then runs the statement (xdtCR_MSSQL prepares first; ADO releases any
  // result set at once). THROWS the driver's error unchanged.
  void Execute();
  // THROWS platform::base::EDatabaseError "Parameter 'NAME' not found".
  platform::data::TParam& ParamByName(std::string_view name) const {
    return params_.ParamByName(name);
  }
  // Never throws for a parameter value.
  void TransferParams();

  void ServerTypeChanged(TXDBType new_type) override;
  void ReleaseDriverObject() override;
  void ApplyConnection() override;
  void Loaded() override;

  // Raised from the driver command's AfterExecute (native kinds only).
  const platform::drivers::TAfterExecuteEvent& AfterExecute() const { return after_execute_; }
  void SetAfterExecute(platform::drivers::TAfterExecuteEvent e) { after_execute_ = std::move(e); }

 private:
  void SQLChanged();

  platform::component::TComponent* command_ = nullptr;  // owned through the component tree
  platform::component::TStringList sql_;
  bool param_check_ = true;
  platform::data::TParams params_;
  platform::drivers::TAfterExecuteEvent after_execute_;
};

}  // namespace xdb
