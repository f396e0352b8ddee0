/*
 * Runs a database procedure through a driver object chosen by server kind, and keeps the caller's
 * parameter list in step with the one the server describes. ApplyConnection swaps the driver
 * object when the connection's kind differs, attaches it, then hands over name, parameters and
 * events. Setting the name or executing leads to PrepareProc, which rebuilds the driver's
 * parameters and reconciles params_ with them; ExecProc then makes the call, copies the outputs
 * into params_ and closes. The methods share stored_proc_, whose dynamic type picks the native or
 * the ADO branch and which is null after a release. Attaching and preparing are held back while
 * the component loads.
 */
#include "xdb/x_stored_proc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/component/class_builder.h"
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "settings/Srv_Registro.h"
#include "xdb/param_transfer.h"

namespace xdb {

namespace component = platform::component;
namespace data = platform::data;
namespace drivers = platform::drivers;

using platform::base::Variant;

namespace {

// The same name with SQL Server's "@" toggled: taken away when it is there, put in front
// when it is not.
std::string ToggledAt(const std::string& name) {
  // One "@" goes at most: "@ID" becomes "ID", "@@ID" becomes "@ID". An empty name becomes "@".
  if (!name.empty() && name[0] == '@') return name.substr(1);
  return "@" + name;
}

bool IsMSSQLKind(TXDBType type) { return type == xdtCR_MSSQL || type == xdtADO_MSSQL; }

// Finds the driver parameter that stands for P. SQL Server writes its procedure parameters
// with "@" in front and the data modules declare them with or without it, so on both SQL
// Server kinds either spelling finds the other.
template <typename DriverParams>
auto* MatchingDriverParam(const DriverParams& driver, const std::string& name, TXDBType type) {
  // The exact spelling wins, so a list holding both "ID" and "@ID" yields the one asked for.
  // PrepareProc also uses this the other way round, to look up a driver parameter's name in
  // params_.
  auto* d = driver.FindParam(name);
  if (d == nullptr && IsMSSQLKind(type)) d = driver.FindParam(ToggledAt(name));
  return d;
}

// The native driver procedure's connection, whatever its family; none when unattached.
drivers::TCustomDAConnection* NativeConnectionOf(const data::TDataSet* proc) {
  // A null proc falls through both casts and gives null, so callers need not test for a released
  // driver object first.
  if (auto* ora = dynamic_cast<const drivers::TOraStoredProc*>(proc)) return ora->Session();
  if (auto* ms = dynamic_cast<const drivers::TMSStoredProc*>(proc)) return ms->Connection();
  return nullptr;
}

}  // namespace

// --- TXADOStoredProc

const component::TClassInfo& TXADOStoredProc::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TXADOStoredProc, drivers::TADOStoredProc>(
          "TXADOStoredProc", [](component::ClassBuilder<TXADOStoredProc>&) {});
  return info;
}

// --- TXStoredProc

const component::TClassInfo& TXStoredProc::StaticClassInfo() {
  using T = TXStoredProc;
  static const component::TClassInfo info =
      component::DefineClass<T, TXDataSet>("TXStoredProc", [](component::ClassBuilder<T>& c) {
        c.Collection("Params", [](T& o) -> component::TCollection& { return o.Params(); });
        // Writing this property goes through SetStoredProcName, so it also reaches the driver
        // object and, outside loading, the server.
        c.String("StoredProcName", &T::StoredProcName, &T::SetStoredProcName);
        c.Event("AfterCancel", &T::AfterCancel, &T::SetAfterCancel);
        c.Event("AfterClose", &T::AfterClose, &T::SetAfterClose);
        c.Event("AfterDelete", &T::AfterDelete, &T::SetAfterDelete);
        c.Event("AfterEdit", &T::AfterEdit, &T::SetAfterEdit);
        c.Event("AfterExecute", &T::AfterExecute, &T::SetAfterExecute);
        c.Event("AfterInsert", &T::AfterInsert, &T::SetAfterInsert);
        c.Event("AfterOpen", &T::AfterOpen, &T::SetAfterOpen);
        c.Event("AfterPost", &T::AfterPost, &T::SetAfterPost);
        c.Event("AfterRefresh", &T::AfterRefresh, &T::SetAfterRefresh);
        c.Event("AfterScroll", &T::AfterScroll, &T::SetAfterScroll);
        c.Event("AfterUpdateExecute", &T::AfterUpdateExecute, &T::SetAfterUpdateExecute);
        c.Event("BeforeCancel", &T::BeforeCancel, &T::SetBeforeCancel);
        c.Event("BeforeClose", &T::BeforeClose, &T::SetBeforeClose);
        c.Event("BeforeDelete", &T::BeforeDelete, &T::SetBeforeDelete);
        c.Event("BeforeEdit", &T::BeforeEdit, &T::SetBeforeEdit);
        c.Event("BeforeInsert", &T::BeforeInsert, &T::SetBeforeInsert);
        c.Event("BeforeOpen", &T::BeforeOpen, &T::SetBeforeOpen);
        c.Event("BeforePost", &T::BeforePost, &T::SetBeforePost);
        c.Event("BeforeRefresh", &T::BeforeRefresh, &T::SetBeforeRefresh);
        c.Event("BeforeScroll", &T::BeforeScroll, &T::SetBeforeScroll);
        c.Event("BeforeUpdateExecute", &T::BeforeUpdateExecute, &T::SetBeforeUpdateExecute);
        c.Event("OnCalcFields", &T::OnCalcFields, &T::SetOnCalcFields);
        c.Event("OnDeleteError", &T::OnDeleteError, &T::SetOnDeleteError);
        c.Event("OnEditError", &T::OnEditError, &T::SetOnEditError);
        c.Event("OnFilterRecord", &T::OnFilterRecord, &T::SetOnFilterRecord);
        c.Event("OnNewRecord", &T::OnNewRecord, &T::SetOnNewRecord);
        c.Event("OnPostError", &T::OnPostError, &T::SetOnPostError);
        c.Event("OnUpdateError", &T::OnUpdateError, &T::SetOnUpdateError);
        c.Event("OnUpdateRecord", &T::OnUpdateRecord, &T::SetOnUpdateRecord);
      });
  return info;
}

TXStoredProc::TXStoredProc() {
  // The kind from the settings gives the component a driver object before it has a connection;
  // ApplyConnection replaces that object when the connection turns out to be of another kind.
  const TXDBType type = ServerTypeFromSettings("");
  SetOwnServerType(type);
  ServerTypeChanged(type);
}

// Within a destructor the virtual call resolves to this class's own ReleaseDriverObject, never to
// an override further down.
TXStoredProc::~TXStoredProc() { ReleaseDriverObject(); }

void TXStoredProc::ServerTypeChanged(TXDBType new_type) {
  if (IsLoading()) return;
  // The old driver object goes before the new one is made, and with it its attachment, name,
  // parameters and event handlers. None of these is restored here; ApplyConnection does that after
  // calling this method.
  ReleaseDriverObject();
  std::unique_ptr<data::TDataSet> created;
  switch (new_type) {
    case xdtCR_Oracle: {
      auto proc = std::make_unique<drivers::TOraStoredProc>();
      // ExecProc issues no commit of its own; on Oracle that is left to this driver option.
      proc->SetAutoCommit(true);
      proc->Options().RequiredFields = false;
      created = std::move(proc);
      break;
    }
    case xdtCR_MSSQL:
      created = std::make_unique<drivers::TMSStoredProc>();
      break;
    // Every kind other than the two native ones is served through ADO.
    default:
      created = std::make_unique<TXADOStoredProc>();
      break;
  }
  created->SetName("StoredProc");
  // The component tree takes ownership, so stored_proc_ is a plain pointer that must be cleared
  // whenever the object is destroyed.
  stored_proc_ = &InsertComponent(std::move(created));
  SetOwnServerType(new_type);
}

void TXStoredProc::ReleaseDriverObject() {
  if (stored_proc_ == nullptr) return;
  data::TDataSet* proc = stored_proc_;
  // Cleared before the destruction, so that code reached from it finds no driver object instead of
  // a dying one. A second call then does nothing.
  stored_proc_ = nullptr;
  DestroyComponent(*proc);
}

// Builds the name from the bare one on each call, so a changed owner takes effect at the next use.
// With owner "APP", "CALC" becomes "APP.CALC".
std::string TXStoredProc::QualifiedName() const {
  if (stored_proc_name_.empty()) return {};
  std::string owner;
  if (dynamic_cast<TXADOStoredProc*>(stored_proc_) != nullptr) {
    owner = settings::GetDBOwner();
  } else if (drivers::TCustomDAConnection* connection = NativeConnectionOf(stored_proc_)) {
    owner = connection->Username();
  }
  // Without an owner the server resolves the bare name; ".NAME" would name nothing.
  return owner.empty() ? stored_proc_name_ : owner + "." + stored_proc_name_;
}

void TXStoredProc::GiveDriverName() {
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    native->SetStoredProcName(QualifiedName());
  } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
    // The ADO owner comes from the settings and would be found even without a connection, hence
    // the test here. The native branch needs none: without a connection QualifiedName finds no
    // owner.
    ado->SetProcedureName(ado->Connection() != nullptr ? QualifiedName() : stored_proc_name_);
  }
}

std::string TXStoredProc::StoredProcName() const {
  std::string name = stored_proc_name_;
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    name = native->StoredProcName();
  } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
    name = ado->ProcedureName();
  }
  // Takes off the owner that QualifiedName put in front: "APP.CALC" reads back as "CALC".
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

void TXStoredProc::SetStoredProcName(std::string value) {
  stored_proc_name_ = std::move(value);
  GiveDriverName();
  // During loading the name is only stored and passed on; ExecProc prepares in any case before it
  // calls.
  if (!IsLoading()) PrepareProc();
}

void TXStoredProc::ApplyConnection() {
  if (IsLoading()) return;
  if (TXConnection* connection = Connection()) {
    // The driver object is kept when the kind is unchanged, and made anew after a release even if
    // the kind is the same.
    if (connection->ServerType() != ServerType() || stored_proc_ == nullptr) {
      ServerTypeChanged(connection->ServerType());
    }
    if (auto* ora = dynamic_cast<drivers::TOraStoredProc*>(stored_proc_)) {
      ora->SetSession(dynamic_cast<drivers::TOraSession*>(connection->DriverConnection()));
    } else if (auto* ms = dynamic_cast<drivers::TMSStoredProc*>(stored_proc_)) {
      ms->SetConnection(dynamic_cast<drivers::TMSConnection*>(connection->DriverConnection()));
    } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
      ado->SetConnection(connection->ADOConnection());
    }
    // Must follow the attachment above, because QualifiedName reads the native owner from the
    // driver object's connection.
    GiveDriverName();
  }
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    native->SetParams(params_);
  } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
    ado->Parameters().Assign(params_);
  }
  // Repeated on each pass because the driver object may have just been created and would otherwise
  // have no handlers.
  HookDriverEvents();
}

void TXStoredProc::PrepareProc() {
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    // Describing needs the server. Returning before the clearing below leaves params_ and the
    // driver's parameters as they are.
    if (NativeConnectionOf(native) == nullptr) return;
    native->Params().Clear();
    native->SQL().Clear();
    if (!stored_proc_name_.empty()) {
      // The driver describes a name once; forgetting it first makes it read the server's
      // parameter list again, as every preparation must.
      native->SetStoredProcName({});
      native->SetStoredProcName(QualifiedName());
      native->PrepareSQL();
    }
    data::TParams& driver = native->Params();
    // The index advances only for entries that stay. Deleting entry 1 of 3 moves entry 2 into its
    // place, so 1 must be looked at again. With an empty procedure name the driver list stays
    // empty and all entries are deleted.
    for (int i = 0; i < params_.Count();) {
      const data::TParam& p = params_[i];
      data::TParam* d = MatchingDriverParam(driver, p.Name(), ServerType());
      if (d == nullptr) {
        params_.Delete(i);
        continue;
      }
      // The driver parameter takes the caller's spelling: for entry "ID", the described "@ID"
      // becomes "ID", and CopyOutputParams later receives the output under that name.
      if (ServerType() == xdtCR_MSSQL) d->SetName(p.Name());
      if (p.DataType() != data::ftUnknown) {
        d->SetDataType(DriverDataType(p.DataType(), ServerType()));
        // Text held in a memo entry goes as a string, overriding the type just set; a memo with
        // any other kind of value keeps the mapped one.
        if (p.DataType() == data::ftMemo &&
            p.Value().Kind() == platform::base::VariantKind::kText) {
          d->SetDataType(data::ftString);
        }
      }
      GiveDriverValue(p.Value(), *d);
      // The direction the server described has precedence; the entry's own only fills a gap.
      if (p.ParamType() != data::ptUnknown && d->ParamType() == data::ptUnknown) {
        d->SetParamType(p.ParamType());
      }
      d->SetBound(true);
      ++i;
    }
    // Appended entries carry type, name and direction but no value, so a caller can prepare first
    // and then fill in what the procedure expects.
    for (int k = 0; k < driver.Count(); ++k) {
      const data::TParam& d = driver[k];
      if (MatchingDriverParam(params_, d.Name(), ServerType()) == nullptr) {
        params_.CreateParam(d.DataType(), d.Name(), d.ParamType());
      }
    }
    return;
  }

  auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_);
  if (ado == nullptr || ado->Connection() == nullptr) return;
  drivers::TParameters& driver = ado->Parameters();
  driver.Clear();
  if (!stored_proc_name_.empty()) {
    // Set again because the name may have been given bare, before there was a connection. It must
    // precede Refresh, which describes the procedure named at that moment.
    ado->SetProcedureName(QualifiedName());
    driver.Refresh();
  }
  // Same reconciliation as in the native branch, but the driver parameter keeps its described
  // name, so CopyOutputParams has to bridge the "@" spelling on ADO.
  for (int i = 0; i < params_.Count();) {
    const data::TParam& p = params_[i];
    drivers::TParameter* d = MatchingDriverParam(driver, p.Name(), ServerType());
    if (d == nullptr) {
      params_.Delete(i);
      continue;
    }
    if (p.DataType() != data::ftUnknown) d->SetDataType(p.DataType());
    GiveDriverValue(p.Value(), *d);
    if (p.ParamType() != data::ptUnknown && d->Direction() == drivers::pdUnknown) {
      d->SetDirection(drivers::DirectionOf(p.ParamType()));
    }
    ++i;
  }
  for (int k = 0; k < driver.Count(); ++k) {
    const drivers::TParameter& d = driver[k];
    if (MatchingDriverParam(params_, d.Name(), ServerType()) == nullptr) {
      params_.CreateParam(d.DataType(), d.Name(), drivers::ParamTypeOf(d.Direction()));
    }
  }
}

void TXStoredProc::ExecProc() {
  // Runs before every call, so values set in params_ since the last one reach the driver. Outputs
  // copied back by an earlier call are handed over as starting values too, unless the caller
  // resets them.
  PrepareProc();
  if (stored_proc_ == nullptr) {
    // Only a procedure whose Connection was taken away has no driver procedure.
    RaiseNoDriverObject();
  }
  stored_proc_->SetName("StoredProc_" +
                        std::to_string(reinterpret_cast<std::uintptr_t>(stored_proc_)));
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    native->ExecProc();
  } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
    ado->ExecProc();
  }
  // Outputs are read while the driver object is still open. If the call throws, neither this nor
  // Close runs, and params_ keeps its earlier values.
  CopyOutputParams();
  stored_proc_->Close();
}

void TXStoredProc::CopyOutputParams() {
  const TXDBType type = ServerType();
  auto receive = [&](const std::string& name, const Variant& value) {
    data::TParam* p = params_.FindParam(name);
    if (type == xdtCR_MSSQL) {
      // The native driver answers under the name PrepareProc gave it; a Params entry under
      // the other spelling is served as well.
      if (p != nullptr) p->SetValue(value);
      // With both "ID" and "@ID" in params_, each matched the same driver parameter during
      // preparation, so both get the result.
      if (data::TParam* other = params_.FindParam(ToggledAt(name)); other != nullptr) {
        other->SetValue(value);
      }
      return;
    }
    // On ADO the other spelling is only a fallback: a driver "@ID" fills "@ID" if that entry
    // exists, otherwise "ID".
    if (p == nullptr && type == xdtADO_MSSQL) p = params_.FindParam(ToggledAt(name));
    if (p != nullptr) p->SetValue(value);
  };
  if (auto* native = dynamic_cast<drivers::TCustomDAStoredProc*>(stored_proc_)) {
    const data::TParams& driver = native->Params();
    for (int k = 0; k < driver.Count(); ++k) {
      const data::TParam& d = driver[k];
      const data::TParamType t = d.ParamType();
      // A parameter whose direction is still unknown after preparation is not copied back.
      if (t == data::ptOutput || t == data::ptInputOutput || t == data::ptResult) {
        receive(d.Name(), d.Value());
      }
    }
  } else if (auto* ado = dynamic_cast<TXADOStoredProc*>(stored_proc_)) {
    const drivers::TParameters& driver = ado->Parameters();
    for (int k = 0; k < driver.Count(); ++k) {
      const drivers::TParameter& d = driver[k];
      const drivers::TParameterDirection t = d.Direction();
      if (t == drivers::pdOutput || t == drivers::pdInputOutput || t == drivers::pdReturnValue) {
        receive(d.Name(), d.Value());
      }
    }
  }
}

void TXStoredProc::HookDriverEvents() {
  if (stored_proc_ == nullptr) return;
  HookDataSetEvents(*stored_proc_, events_, ServerType() == xdtCR_Oracle,
                    /*fetch_events=*/false, nullptr);
}

void TXStoredProc::Loaded() {
  // The base call comes first, since ApplyConnection does nothing while IsLoading still holds.
  // This is where a connection assigned during loading takes effect.
  TXDataSet::Loaded();
  ApplyConnection();
}

}  // namespace xdb
