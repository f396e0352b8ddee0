/*
 * Serves a dataset's rows as packets and runs a client's changes through an event handler.
 * Fetching is stateful: two flags remember between calls whether a paged fetch is unfinished and
 * whether the provider opened the dataset for it, and they decide if the next call continues or
 * restarts and who closes the dataset. Applying a delta collects failures record by record into an
 * error result instead of stopping at the first exception. Command texts and parameters reach the
 * dataset through its ProviderSupport interface, which a dataset class may lack.
 */
#include "platform/broker/provider/dataset_provider.h"

#include "platform/broker/provider/dataset_packer.h"
#include "platform/broker/provider/error_result.h"
#include "platform/broker/provider/provider_support.h"
#include "platform/component/class_builder.h"
#include "platform/component/class_registry.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_factory.h"
#include "platform/data/params.h"

namespace platform::broker {

using base::Variant;

const component::TEnumInfo& UpdateModeEnum() {
  static const component::TEnumInfo info(
      "TUpdateMode", {{"upWhereAll", upWhereAll},
                      {"upWhereChanged", upWhereChanged},
                      {"upWhereKeyOnly", upWhereKeyOnly}});
  return info;
}

const component::TEnumInfo& ProviderOptionEnum() {
  static const component::TEnumInfo info(
      "TProviderOption", {{"poFetchBlobsOnDemand", poFetchBlobsOnDemand},
                          {"poFetchDetailsOnDemand", poFetchDetailsOnDemand},
                          {"poIncFieldProps", poIncFieldProps},
                          {"poCascadeDeletes", poCascadeDeletes},
                          {"poCascadeUpdates", poCascadeUpdates},
                          {"poReadOnly", poReadOnly},
                          {"poAllowMultiRecordUpdates", poAllowMultiRecordUpdates},
                          {"poDisableInserts", poDisableInserts},
                          {"poDisableEdits", poDisableEdits},
                          {"poDisableDeletes", poDisableDeletes},
                          {"poNoReset", poNoReset},
                          {"poAutoRefresh", poAutoRefresh},
                          {"poPropogateChanges", poPropogateChanges},
                          {"poAllowCommandText", poAllowCommandText},
                          {"poRetainServerOrder", poRetainServerOrder},
                          {"poUseQuoteChar", poUseQuoteChar}});
  return info;
}

const component::TClassInfo& TDataSetProvider::StaticClassInfo() {
  using P = TDataSetProvider;
  // Built on the first call and shared by all instances. The strings are the names under which
  // descriptions refer to the properties and events, so changing one breaks descriptions that use
  // it.
  static const component::TClassInfo info = component::DefineClass<P, component::TComponent>(
      "TDataSetProvider", [](component::ClassBuilder<P>& c) {
        c.Boolean("Constraints", &P::Constraints, &P::SetConstraints);
        c.Component("DataSet", &P::DataSet, &P::SetDataSet);
        c.Boolean("Exported", &P::Exported, &P::SetExported);
        c.Set("Options", ProviderOptionEnum(), &P::Options, &P::SetOptions);
        c.Enumeration("UpdateMode", UpdateModeEnum(), &P::UpdateMode, &P::SetUpdateMode);
        c.Event("AfterGetRecords", &P::AfterGetRecords, &P::SetAfterGetRecords);
        c.Event("BeforeGetRecords", &P::BeforeGetRecords, &P::SetBeforeGetRecords);
        c.Event("BeforeUpdateRecord", &P::BeforeUpdateRecord, &P::SetBeforeUpdateRecord);
        c.Event("OnDataRequest", &P::OnDataRequest, &P::SetOnDataRequest);
        c.Event("OnGetData", &P::OnGetData, &P::SetOnGetData);
      });
  return info;
}

// Unlinking withdraws the free notification, so the dataset does not keep a pointer to a destroyed
// provider.
TDataSetProvider::~TDataSetProvider() { SetDataSet(nullptr); }

void TDataSetProvider::SetDataSet(data::TDataSet* dataset) {
  // Setting the same dataset again returns here and so leaves a paged fetch able to continue.
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) RemoveFreeNotification(*dataset_);
  dataset_ = dataset;
  // Both flags describe a fetch on the previous dataset; carried over, they would make the next
  // GetRecords continue in the middle of the new one, or close it without having opened it.
  fetch_pending_ = opened_for_fetch_ = false;
  if (dataset_ != nullptr) FreeNotification(*dataset_);
}

void TDataSetProvider::Notification(component::TComponent* component,
                                    component::TOperation operation) {
  TComponent::Notification(component, operation);
  // The dataset is being destroyed, so the link is only forgotten: there is nothing left to close
  // or to unsubscribe from.
  if (operation == component::opRemove && component == dataset_) {
    dataset_ = nullptr;
    fetch_pending_ = opened_for_fetch_ = false;
  }
}

data::TDataSet& TDataSetProvider::CheckDataSet() const {
  if (dataset_ == nullptr) data::DatabaseError("Missing DataSet property");
  return *dataset_;
}

void TDataSetProvider::Prepare(const std::string& command_text, const Variant& params) {
  // Null when the dataset's class does not implement ProviderSupport. That is an error only if a
  // command text or parameters were actually passed.
  auto* support = dynamic_cast<ProviderSupport*>(dataset_);
  if (!command_text.empty()) {
    if (!options_.Contains(poAllowCommandText)) {
      data::DatabaseError("CommandText changes are not allowed");
    }
    if (support == nullptr) data::DatabaseError("The dataset cannot take a command text");
    support->PSSetCommandText(command_text);
  }
  if (!params.IsClear()) {
    // Asked for after the command text is set, so the values go into the list the dataset holds
    // for the new statement.
    data::TParams* list = support != nullptr ? support->PSGetParams() : nullptr;
    if (list == nullptr) data::DatabaseError("The dataset has no parameters");
    UnpackParams(params, *list);
  }
}

// --- Packets

Variant TDataSetProvider::Data() {
  int recs_out = 0;
  Variant params;
  Variant owner_data;
  return GetRecords(-1, recs_out, 0, {}, params, owner_data);
}

Variant TDataSetProvider::GetRecords(int count, int& recs_out, int options,
                                     const std::string& command_text, Variant& params,
                                     Variant& owner_data) {
  recs_out = 0;
  data::TDataSet& dataset = CheckDataSet();
  if (before_get_records_) before_get_records_(this, owner_data);
  int restore_rec_no = 0;
  // A call continues the previous page only if none of these hold, so a client paging on must pass
  // an empty command text and clear params. For 250 rows and a count of 100, three calls give 100,
  // 100 and 50 rows; the third reaches Eof and ends the fetch.
  const bool restart = (options & grReset) != 0 || !fetch_pending_ || !dataset.Active() ||
                       !command_text.empty() || !params.IsClear();
  if (restart) {
    // A fetch that starts again on the dataset this provider opened still owns it.
    const bool ours = fetch_pending_ && opened_for_fetch_ && dataset.Active();
    fetch_pending_ = false;
    if (!command_text.empty() || !params.IsClear()) {
      // Closed first so that the Open below runs the statement with the new text and parameters.
      dataset.Close();
      Prepare(command_text, params);
    }
    if (!dataset.Active()) {
      dataset.Open();
      opened_for_fetch_ = true;
    } else {
      opened_for_fetch_ = ours;
      // Read before First moves the cursor. Only a fetch of all rows on a dataset that somebody
      // else opened records a position; 0 means there is none to restore.
      if (count < 0 && !ours) restore_rec_no = dataset.RecNo();
      dataset.First();
    }
  }
  DataPacket packet;
  try {
    packet = PackDataSet(dataset, count);
  } catch (...) {
    // A failed page cannot be continued, since the cursor may stand anywhere in it. Clearing the
    // flag makes the next call start again from the first row, and a dataset opened for the fetch
    // is not left open.
    fetch_pending_ = false;
    if (opened_for_fetch_) dataset.Close();
    opened_for_fetch_ = false;
    throw;
  }
  recs_out = static_cast<int>(packet.Rows().size());
  // Only a positive count can leave a fetch pending; with 0 or a negative count the fetch is over
  // after this call, whatever rows remain.
  fetch_pending_ = count > 0 && !dataset.Eof();
  if (!fetch_pending_) {
    if (opened_for_fetch_) {
      dataset.Close();
    } else if (restore_rec_no > 0) {
      dataset.SetRecNo(restore_rec_no);
    }
    opened_for_fetch_ = false;
  }
  Variant result = PacketToVariant(std::move(packet));
  // The round trip through a client dataset is made only when a handler is set. The fetch flags
  // and the cursor are settled by now, so an exception from the handler does not disturb them.
  if (on_get_data_) {
    TClientDataSet outgoing;
    outgoing.SetData(result);
    on_get_data_(this, &outgoing);
    result = outgoing.Data();
  }
  if (after_get_records_) after_get_records_(this, owner_data);
  return result;
}

// --- Applying a delta

std::string TDataSetProvider::RefusalOf(TUpdateKind kind) const {
  // Tested first, so a read-only provider gives this message even when the option for the record's
  // kind is set as well.
  if (options_.Contains(poReadOnly)) return "Cannot modify a read-only dataset";
  if (kind == ukInsert && options_.Contains(poDisableInserts)) return "Inserts are not allowed";
  if (kind == ukModify && options_.Contains(poDisableEdits)) return "Modifications are not allowed";
  if (kind == ukDelete && options_.Contains(poDisableDeletes)) return "Deletes are not allowed";
  return {};
}

Variant TDataSetProvider::ApplyUpdates(const Variant& delta, int max_errors, int& error_count) {
  Variant owner_data;
  return ApplyUpdates(delta, max_errors, error_count, owner_data);
}

Variant TDataSetProvider::ApplyUpdates(const Variant& delta, int max_errors, int& error_count,
                                       Variant& /*owner_data*/) {
  error_count = 0;
  // Nothing to apply: the caller gets null and an error count of 0, and no handler runs.
  if (delta.IsClear()) return Variant::Null();
  const DataPacket& packet = PacketFromVariant(delta);
  if (!packet.IsDelta()) throw base::EDataPacketError("The data packet is not a delta");
  ErrorResultBuilder errors(packet);
  TClientDataSet delta_dataset;
  delta_dataset.SetData(delta);
  const std::size_t count = packet.Changes().size();
  for (std::size_t change = 0; change < count; ++change) {
    // The kinds of change records and of updates share their numbers.
    const auto kind = static_cast<TUpdateKind>(packet.Changes()[change].kind);
    // The try block covers one record, so a failure is noted under that record's index and the
    // loop goes on to the next.
    try {
      // Placed afresh each time: a handler may have moved the cursor.
      delta_dataset.SetRecNo(static_cast<int>(change) + 1);
      // Thrown rather than returned, so a refusal is caught below and counts towards max_errors
      // like any other failure. The handler is not called for such a record.
      if (const std::string refusal = RefusalOf(kind); !refusal.empty()) {
        data::DatabaseError(refusal);
      }
      bool applied = false;
      // The handler receives dataset_ as it stands, which is null when no DataSet is set; applying
      // a delta does not require one.
      if (before_update_record_) before_update_record_(this, dataset_, &delta_dataset, kind, applied);
      if (!applied) data::DatabaseError("Record not applied");
    } catch (const base::ENativeDatabaseError& e) {
      errors.Add(change, e.Message(), e.ErrorCode());
    } catch (const std::exception& e) {
      errors.Add(change, e.what(), 0);
    }
    // With max_errors 0 the first failure stops the apply; with 2 the third does, as 3 > 2, and
    // error_count is then 3. A negative limit skips the test.
    if (max_errors >= 0 && errors.Count() > max_errors) break;
  }
  error_count = errors.Count();
  return errors.Finish();
}

// --- The other requests

Variant TDataSetProvider::DataRequest(const Variant& input) {
  Variant result;
  if (on_data_request_) on_data_request_(this, input, result);
  return result;
}

Variant TDataSetProvider::GetParams(Variant& /*owner_data*/) {
  // A missing dataset is an error, whereas a dataset without ProviderSupport or without a
  // parameter list yields null.
  auto* support = dynamic_cast<ProviderSupport*>(&CheckDataSet());
  data::TParams* params = support != nullptr ? support->PSGetParams() : nullptr;
  return params != nullptr ? PackParams(*params) : Variant::Null();
}

Variant TDataSetProvider::RowRequest(const Variant& /*row*/, int /*request_type*/,
                                     Variant& /*owner_data*/) {
  return Variant::Null();
}

void TDataSetProvider::Execute(const std::string& command_text, Variant& params,
                               Variant& /*owner_data*/) {
  // Checked before Prepare, so a dataset that cannot execute is turned down before its command
  // text or parameters are touched.
  auto* support = dynamic_cast<ProviderSupport*>(&CheckDataSet());
  if (support == nullptr) data::DatabaseError("The dataset cannot execute");
  Prepare(command_text, params);
  support->PSExecute();
  // Output parameters travel back in the same list.
  if (data::TParams* list = support->PSGetParams()) params = PackParams(*list);
}

void RegisterBrokerClasses() {
  // The initialiser of a local static runs once, even with concurrent first calls. If a
  // registration throws, the static stays uninitialised and the next call runs the whole sequence
  // again.
  static const bool registered = [] {
    data::RegisterDataClasses();
    component::RegisterClass<TClientDataSet>();
    component::RegisterClass<TDataSetProvider>();
    return true;
  }();
  (void)registered;
}

}  // namespace platform::broker
