// TCustomDASQL: a statement without rows (TOraSQL, TMSSQL): its SQL text and Params, run
// by Execute on the attached connection. Parameters are listed from the text as for the
// datasets (da_dataset.h); Prepare prepares the text, which stays prepared until the text
// changes or the connection goes.
//
// Owned by its owner component; attached to (not owning) a connection, which must outlive
// it or detach it first. One thread at a time.
#pragma once

#include <string>

#include "platform/component/strings.h"
#include "platform/data/params.h"
#include "platform/drivers/common/da_connection.h"
#include "platform/drivers/common/da_dataset.h"

namespace platform::drivers {

class TCustomDASQL : public component::TComponent {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  ~TCustomDASQL() override;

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

  // REQUIRES: a connection. THROWS the family's error.
  void Prepare();
  void UnPrepare() noexcept { prepared_ = false; }
  bool Prepared() const { return prepared_; }
  // REQUIRES: a connection. THROWS the family's error.
  void Execute();
  std::int64_t RowsAffected() const { return rows_affected_; }

  const TAfterExecuteEvent& AfterExecute() const { return after_execute_; }
  void SetAfterExecute(TAfterExecuteEvent e) { after_execute_ = std::move(e); }

  // Told by the connection.
  void ConnectionClosing() noexcept { prepared_ = false; }
  void ConnectionDestroyed() noexcept {
    prepared_ = false;
    connection_ = nullptr;
  }

 protected:
  TCustomDASQL();
  TCustomDAConnection* DAConnection() const { return connection_; }
  void SetDAConnection(TCustomDAConnection* connection);

 private:
  void SQLChanged();
  TCustomDAConnection& RequireConnection() const;

  TCustomDAConnection* connection_ = nullptr;
  component::TStringList sql_;
  data::TParams params_;
  bool param_check_ = true;
  bool auto_commit_ = true;
  bool prepared_ = false;
  std::int64_t rows_affected_ = 0;
  TAfterExecuteEvent after_execute_;
};

}  // namespace platform::drivers
