/*
 * Delivers SQL trace messages to the monitors of one product that were created on the calling
 * thread. Constructor and destructor keep a process-wide registry under a mutex; NotifyMonitors
 * takes a snapshot of it and calls the handlers without the lock, so a handler may itself create
 * or free monitors.
 */
#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/component/class_builder.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/data/db_types.h"

namespace platform::drivers {

namespace {

// The registry does not own the monitor. The thread is the one that constructed it and is not
// updated later.
struct Entry {
  TCustomDASQLMonitor* monitor;
  std::thread::id thread;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

// Compares addresses without touching the monitor, so it may be asked about one already freed. It
// takes the lock itself and must not be called with the lock held, as the mutex is not recursive.
bool Registered(const TCustomDASQLMonitor* monitor) {
  std::lock_guard lock(RegistryMutex());
  const auto& r = Registry();
  return std::any_of(r.begin(), r.end(), [&](const Entry& e) { return e.monitor == monitor; });
}

const char* DirectionName(data::TParamType type) {
  switch (type) {
    case data::ptInput: return "IN";
    case data::ptOutput: return "OUT";
    case data::ptInputOutput: return "IN/OUT";
    case data::ptResult: return "RESULT";
    default: return "UNKNOWN";
  }
}

}  // namespace

TCustomDASQLMonitor::TCustomDASQLMonitor(dbserver::Product product) : product_(product) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back({this, std::this_thread::get_id()});
}

TCustomDASQLMonitor::~TCustomDASQLMonitor() {
  std::lock_guard lock(RegistryMutex());
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Entry& e) { return e.monitor == this; }),
          r.end());
}

std::string TCustomDASQLMonitor::ParamsListing(const data::TParams& params) {
  std::string listing;
  for (int i = 0; i < params.Count(); ++i) {
    const data::TParam& p = params[i];
    if (i > 0) listing += "\r\n";
    // An input parameter ID holding 5 gives ":ID(", its type name, then ",IN)=5". Line breaks
    // stand between entries only, so no parameters means an empty listing, which callers test for.
    listing += ":" + p.Name() + "(" + data::FieldTypeDisplayName(p.DataType()) + "," +
               DirectionName(p.ParamType()) + ")=" + (p.IsNull() ? "NULL" : p.AsString());
  }
  return listing;
}

namespace {

// Returns a copy in order of creation, so the registry may change while the caller walks it.
std::vector<TCustomDASQLMonitor*> Listeners(dbserver::Product product) {
  std::vector<TCustomDASQLMonitor*> found;
  const auto me = std::this_thread::get_id();
  std::lock_guard lock(RegistryMutex());
  for (const Entry& e : Registry()) {
    if (e.thread == me && e.monitor->Family() == product) found.push_back(e.monitor);
  }
  return found;
}

}  // namespace

void NotifyMonitors(dbserver::Product product, component::TObject* sender,
                    const std::string& text, TDATraceFlag flag) {
  for (TCustomDASQLMonitor* monitor : Listeners(product)) {
    // A handler may free another monitor; only the living are told.
    if (!Registered(monitor)) continue;
    // Checked just before each call, so a handler that switches off a later monitor takes effect
    // within the same notification.
    if (!monitor->Active() || !monitor->TraceFlags().Contains(flag) || !monitor->OnSQL()) {
      continue;
    }
    monitor->OnSQL()(sender, text, flag);
  }
}

// Applies the same conditions as NotifyMonitors, so callers can skip building a costly text nobody
// would get. It calls no handler and can therefore hold the lock throughout.
bool MonitorsListen(dbserver::Product product, TDATraceFlag flag) {
  const auto me = std::this_thread::get_id();
  std::lock_guard lock(RegistryMutex());
  for (const Entry& e : Registry()) {
    const TCustomDASQLMonitor& m = *e.monitor;
    if (e.thread == me && m.Family() == product && m.Active() && m.TraceFlags().Contains(flag) &&
        m.OnSQL()) {
      return true;
    }
  }
  return false;
}

const component::TClassInfo& TCustomDASQLMonitor::StaticClassInfo() {
  using T = TCustomDASQLMonitor;
  static const component::TClassInfo info = component::DefineClass<T, component::TComponent>(
      "TCustomDASQLMonitor", [](component::ClassBuilder<T>& c) {
        c.Boolean("Active", &T::Active, &T::SetActive);
        c.Event("OnSQL", &T::OnSQL, &T::SetOnSQL);
      });
  return info;
}

}  // namespace platform::drivers
