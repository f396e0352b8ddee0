/*
 * Connects a driver dataset's events to the handlers held in a DataSetEvents. HookDataSetEvents
 * gives the driver small forwarding handlers, made by Forward, that look up the real handler each
 * time an event fires. The common events go to every driver, the execute, update and fetch ones
 * only to a TCustomDADataSet.
 */
#include "xdb/dataset_events.h"

#include <utility>

namespace xdb {

namespace {

// A handler that raises target, when it is assigned, with the driver's arguments. target is
// read when the event fires, so handlers assigned after the hook are raised too.
template <typename... Args>
platform::component::TEvent<Args...> Forward(const platform::component::TEvent<Args...>& target) {
  // Captures a reference, not a copy, so the DataSetEvents must stay at its address for as long as
  // the driver can raise events.
  return platform::component::TEvent<Args...>([&target](Args... args) {
    // With no handler assigned, the driver's arguments stay as they came.
    if (target) target(std::forward<Args>(args)...);
  });
}

}  // namespace

void HookDataSetEvents(platform::data::TDataSet& driver, const DataSetEvents& events, bool oracle,
                       bool fetch_events, std::function<void()> after_before_open) {
  driver.SetAfterCancel(Forward(events.AfterCancel));
  driver.SetAfterClose(Forward(events.AfterClose));
  driver.SetAfterDelete(Forward(events.AfterDelete));
  driver.SetAfterEdit(Forward(events.AfterEdit));
  driver.SetAfterInsert(Forward(events.AfterInsert));
  driver.SetAfterOpen(Forward(events.AfterOpen));
  driver.SetAfterPost(Forward(events.AfterPost));
  driver.SetAfterRefresh(Forward(events.AfterRefresh));
  driver.SetAfterScroll(Forward(events.AfterScroll));
  driver.SetBeforeCancel(Forward(events.BeforeCancel));
  driver.SetBeforeClose(Forward(events.BeforeClose));
  driver.SetBeforeDelete(Forward(events.BeforeDelete));
  driver.SetBeforeEdit(Forward(events.BeforeEdit));
  driver.SetBeforeInsert(Forward(events.BeforeInsert));
  if (after_before_open) {
    // The user's BeforeOpen runs first, so the extra step sees whatever it changed; if the handler
    // throws, the step is not run.
    driver.SetBeforeOpen(platform::data::TDataSetNotifyEvent(
        [&events, then = std::move(after_before_open)](platform::data::TDataSet* dataset) {
          if (events.BeforeOpen) events.BeforeOpen(dataset);
          then();
        }));
  } else {
    driver.SetBeforeOpen(Forward(events.BeforeOpen));
  }
  driver.SetBeforePost(Forward(events.BeforePost));
  driver.SetBeforeRefresh(Forward(events.BeforeRefresh));
  driver.SetBeforeScroll(Forward(events.BeforeScroll));
  driver.SetOnCalcFields(Forward(events.OnCalcFields));
  driver.SetOnDeleteError(Forward(events.OnDeleteError));
  driver.SetOnEditError(Forward(events.OnEditError));
  driver.SetOnFilterRecord(Forward(events.OnFilterRecord));
  driver.SetOnNewRecord(Forward(events.OnNewRecord));
  driver.SetOnPostError(Forward(events.OnPostError));

  auto* native = dynamic_cast<platform::drivers::TCustomDADataSet*>(&driver);
  // For other drivers the hooking ends here, so fetch_events and oracle have no effect on them.
  if (native == nullptr) return;
  native->SetAfterExecute(Forward(events.AfterExecute));
  native->SetOnUpdateError(Forward(events.OnUpdateError));
  native->SetOnUpdateRecord(Forward(events.OnUpdateRecord));
  if (fetch_events) {
    native->SetAfterFetch(Forward(events.AfterFetch));
    native->SetBeforeFetch(Forward(events.BeforeFetch));
  }
  // These two depend on the oracle flag alone, not on fetch_events.
  if (oracle) {
    native->SetAfterUpdateExecute(Forward(events.AfterUpdateExecute));
    native->SetBeforeUpdateExecute(Forward(events.BeforeUpdateExecute));
  }
}

}  // namespace xdb
