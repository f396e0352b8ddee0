/*
 * Runs a stored procedure through the connection in two steps: a description that rebuilds the
 * parameter list, then a call that sends values out and writes results back into the same list.
 * PrepareSQL does the first and sets described_; RunOnConnection goes through it on each run, so a
 * described procedure costs no second description. Changing the name drops the flag, which forces
 * a new description.
 */
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/component/class_builder.h"

#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/drivers/common/da_values.h"

namespace platform::drivers {

// Assigning the current name again returns early, so the description and an open result stay as
// they are.
void TCustomDAStoredProc::SetStoredProcName(std::string name) {
  if (name == stored_proc_name_) return;
  Close();
  stored_proc_name_ = std::move(name);
  described_ = false;
  UnPrepare();
}

void TCustomDAStoredProc::PrepareSQL() {
  TCustomDAConnection& connection = RequireConnection();
  if (described_) return;
  // Describing comes before Params is cleared, so a description that throws leaves the old
  // parameters and their values in place.
  const auto described = connection.DescribeProcedure(*this, stored_proc_name_);
  data::TParams old;
  old.Assign(Params());
  Params().Clear();
  for (const dbserver::ProcedureParameter& d : described) {
    data::TParam& p =
        Params().CreateParam(FieldTypeOfParameter(d.type), d.name, ParamTypeOf(d.direction));
    if (const data::TParam* was = old.FindParam(d.name)) {
      if (!was->IsNull()) p.SetValue(was->Value());
      p.SetBound(was->Bound());
    }
  }
  call_text_ = CallText(stored_proc_name_, Params());
  described_ = true;
  MarkPrepared();
}

dbserver::Result TCustomDAStoredProc::RunOnConnection() {
  TCustomDAConnection& connection = RequireConnection();
  PrepareSQL();
  const dbserver::NamedValues outputs = connection.CallProcedure(
      *this, stored_proc_name_, ValuesToSend(Params()), AutoCommit());
  // The lookup tolerates a differing prefix: an output "@TOTAL" also finds a parameter "TOTAL",
  // and "TOTAL" finds "@TOTAL". Outputs that match neither are dropped.
  for (const dbserver::NamedValue& out : outputs) {
    data::TParam* p = Params().FindParam(out.name);
    // SQL Server names its parameters with "@" in front; either spelling finds them.
    if (p == nullptr && !out.name.empty()) {
      p = Params().FindParam(out.name[0] == '@' ? out.name.substr(1) : "@" + out.name);
    }
    if (p != nullptr) p->SetValue(out.value);
  }
  // Outputs are already in Params here, so the listing shows values after the call, not those
  // sent.
  if (MonitorsListen(connection.GetProduct(), tfQExecute)) {
    const std::string listing = TCustomDASQLMonitor::ParamsListing(Params());
    NotifyMonitors(connection.GetProduct(), this,
                   call_text_ + (listing.empty() ? "" : "\r\n" + listing), tfQExecute);
  }
  return {};
}

const component::TClassInfo& TCustomDAStoredProc::StaticClassInfo() {
  using T = TCustomDAStoredProc;
  static const component::TClassInfo info = component::DefineClass<T, TCustomDADataSet>(
      "TCustomDAStoredProc", [](component::ClassBuilder<T>& c) {
        c.String("StoredProcName", [](T& o) { return o.StoredProcName(); },
                 [](T& o, const std::string& v) { o.SetStoredProcName(v); });
      });
  return info;
}

}  // namespace platform::drivers
