// TCustomDAStoredProc: a stored procedure of the native driver families (TOraStoredProc,
// TMSStoredProc). StoredProcName names it, with or without its owner in front
// ("OWNER.NAME"). Prepare describes it: Params becomes the server's parameter list (names
// as the product writes them, "@" in front on SQL Server; data types; directions), keeping
// the values of the names that stay, and SQL shows the call statement. ExecProc prepares
// when needed, sends the input values (an empty text is null), runs the procedure and puts
// its outputs into Params.
//
// Owned by its owner component; attached to (not owning) a connection. One thread at a
// time.
#pragma once

#include <string>

#include "platform/drivers/common/da_dataset.h"

namespace platform::drivers {

class TCustomDAStoredProc : public TCustomDADataSet {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& StoredProcName() const { return stored_proc_name_; }
  // Unprepares.
  void SetStoredProcName(std::string name);

  // Describes the procedure (see above) unless it is described already.
  // REQUIRES: a connection. THROWS the family's error (an unknown procedure among them).
  void PrepareSQL();
  void Prepare() override { PrepareSQL(); }
  // REQUIRES: a connection. THROWS the family's error.
  void ExecProc() { Execute(); }

 protected:
  TCustomDAStoredProc() = default;
  // The call statement the family shows for the procedure and its parameters.
  virtual std::string CallText(const std::string& name, const data::TParams& params) const = 0;
  std::string StatementText() const override { return call_text_; }
  dbserver::Result RunOnConnection() override;

 private:
  std::string stored_proc_name_;
  std::string call_text_;
  bool described_ = false;
};

}  // namespace platform::drivers
