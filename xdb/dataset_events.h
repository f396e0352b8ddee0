// The dataset events that a statement component (TXQuery, TXStoredProc) publishes and
// raises from its driver dataset, with the driver dataset as the dataset argument.
#pragma once

#include <functional>

#include "platform/data/dataset.h"
#include "platform/drivers/common/da_dataset.h"

namespace xdb {

// The handlers of one component, assigned by code or by a description.
struct DataSetEvents {
  using TDataSetNotifyEvent = platform::data::TDataSetNotifyEvent;
  TDataSetNotifyEvent AfterCancel, AfterClose, AfterDelete, AfterEdit, AfterInsert, AfterOpen,
      AfterPost, AfterRefresh, AfterScroll, BeforeCancel, BeforeClose, BeforeDelete, BeforeEdit,
      BeforeInsert, BeforeOpen, BeforePost, BeforeRefresh, BeforeScroll, OnCalcFields,
      OnNewRecord, AfterFetch;
  platform::data::TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  platform::data::TFilterRecordEvent OnFilterRecord;
  platform::drivers::TAfterExecuteEvent AfterExecute;
  platform::drivers::TBeforeFetchEvent BeforeFetch;
  platform::drivers::TUpdateErrorEvent OnUpdateError;
  platform::drivers::TUpdateRecordEvent OnUpdateRecord;
  platform::drivers::TUpdateExecuteEvent AfterUpdateExecute, BeforeUpdateExecute;
};

// Hooks the events of driver so that each raises the handler of events of the same name, as
// assigned when the event fires: the dataset events from every driver; AfterExecute,
// OnUpdateError and OnUpdateRecord (and, with fetch_events, AfterFetch and BeforeFetch) from
// a native driver; the two update-execute events from a native Oracle driver (oracle).
// after_before_open, when set, runs after the BeforeOpen handler, whether one is assigned or
// not. REQUIRES: events outlives the hooks (the component that holds both owns the driver).
void HookDataSetEvents(platform::data::TDataSet& driver, const DataSetEvents& events, bool oracle,
                       bool fetch_events, std::function<void()> after_before_open);

}  // namespace xdb
