// TDataSetProvider: publishes a dataset to the clients of a data module: the data packet
// of its rows, and the application of a client's delta through BeforeUpdateRecord.
//
// Packets. GetRecords (and Data, for all rows) opens the dataset when it is closed and
// packs its rows with the fields that dataset_packer.h describes; a dataset the provider
// opened is closed again once every row is packed, while one that was open keeps its
// current row. A positive count packs at most that many rows; the next call goes on
// where the last one stopped, unless it asks for grReset or the dataset was closed in
// between. OnGetData sees the packet as a client dataset and may change it before it
// leaves.
//
// Applying a delta. ApplyUpdates hands each change record of the delta, in order, to
// BeforeUpdateRecord with the record's kind, the delta as a client dataset positioned on
// the record (client_dataset.h: a modified record reads its new values, null where
// unchanged, and its old values through OldValue), and an applied flag that starts false.
// The handler does the work and sets applied. The provider writes nothing itself: a
// record that no handler applied fails with "Record not applied" rather than being
// dropped silently, so that a client never believes a change was stored when it was not.
// A handler's exception fails the record with its message (and, for a database error,
// its native number). After max_errors failures the next one stops the apply (-1: never
// stop), and the records after it are not tried. The provider opens no transaction: the
// caller brackets the apply and decides from the error count whether to keep it.
// poReadOnly refuses every record, poDisableInserts, poDisableEdits and poDisableDeletes
// the records of their kind.
//
// Constraints, UpdateMode and the other Options are kept for the description; the
// provider has no resolver of its own for them to steer.
//
// The provider does not own its dataset; destroying the dataset clears the link. It
// belongs to its data module's thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/variant.h"
#include "platform/broker/client/client_dataset.h"
#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/data/dataset.h"

namespace platform::broker {

enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
enum TUpdateMode : std::uint8_t { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TProviderOption : std::uint8_t {
  poFetchBlobsOnDemand,
  poFetchDetailsOnDemand,
  poIncFieldProps,
  poCascadeDeletes,
  poCascadeUpdates,
  poReadOnly,
  poAllowMultiRecordUpdates,
  poDisableInserts,
  poDisableEdits,
  poDisableDeletes,
  poNoReset,
  poAutoRefresh,
  poPropogateChanges,
  poAllowCommandText,
  poRetainServerOrder,
  poUseQuoteChar,
};
using TProviderOptions = component::TSet<TProviderOption>;

// Options bits of GetRecords.
inline constexpr int grMetaData = 1;
inline constexpr int grReset = 2;
inline constexpr int grXML = 4;
inline constexpr int grXMLUTF8 = 8;

const component::TEnumInfo& UpdateModeEnum();
const component::TEnumInfo& ProviderOptionEnum();

// (Sender, SourceDS, DeltaDS, UpdateKind, Applied)
using TBeforeUpdateRecordEvent =
    component::TEvent<component::TObject*, data::TDataSet*, TClientDataSet*, TUpdateKind, bool&>;
// (Sender, DataSet): the outgoing packet as a client dataset.
using TProviderDataEvent = component::TEvent<component::TObject*, TClientDataSet*>;
// (Sender, OwnerData)
using TRemoteEvent = component::TEvent<component::TObject*, base::Variant&>;
// (Sender, Input, Result)
using TDataRequestEvent = component::TEvent<component::TObject*, const base::Variant&, base::Variant&>;

class TDataSetProvider : public component::TComponent {
 public:
  TDataSetProvider() = default;
  ~TDataSetProvider() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Properties
  data::TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(data::TDataSet* dataset);
  // Whether the data module's IAppServer offers the provider to clients (default true).
  bool Exported() const { return exported_; }
  void SetExported(bool value) { exported_ = value; }
  bool Constraints() const { return constraints_; }
  void SetConstraints(bool value) { constraints_ = value; }
  TProviderOptions Options() const { return options_; }
  void SetOptions(TProviderOptions options) { options_ = options; }
  TUpdateMode UpdateMode() const { return update_mode_; }
  void SetUpdateMode(TUpdateMode mode) { update_mode_ = mode; }

  // --- Events
  const TBeforeUpdateRecordEvent& BeforeUpdateRecord() const { return before_update_record_; }
  void SetBeforeUpdateRecord(TBeforeUpdateRecordEvent e) { before_update_record_ = std::move(e); }
  const TProviderDataEvent& OnGetData() const { return on_get_data_; }
  void SetOnGetData(TProviderDataEvent e) { on_get_data_ = std::move(e); }
  const TRemoteEvent& BeforeGetRecords() const { return before_get_records_; }
  void SetBeforeGetRecords(TRemoteEvent e) { before_get_records_ = std::move(e); }
  const TRemoteEvent& AfterGetRecords() const { return after_get_records_; }
  void SetAfterGetRecords(TRemoteEvent e) { after_get_records_ = std::move(e); }
  const TDataRequestEvent& OnDataRequest() const { return on_data_request_; }
  void SetOnDataRequest(TDataRequestEvent e) { on_data_request_ = std::move(e); }

  // --- Operations
  // The packet of every row of the dataset (GetRecords with count -1).
  base::Variant Data();
  // The packet of up to count rows (-1: all; 0: the fields only), as described at the
  // top; recs_out receives the number of rows packed. A command text replaces the
  // dataset's statement (only with poAllowCommandText); params are given to the
  // dataset's parameters. grXML and grXMLUTF8 have no effect: the transport chooses the
  // encoding.
  // THROWS EDatabaseError "Missing DataSet property" without dataset, "CommandText changes
  // are not allowed", "The dataset has no parameters"; EDataPacketError for a value that
  // cannot be packed; and what opening and reading the dataset and the events throw.
  base::Variant GetRecords(int count, int& recs_out, int options,
                           const std::string& command_text, base::Variant& params,
                           base::Variant& owner_data);
  // Applies delta as described at the top; error_count receives the number of failed
  // records. Returns the error result (error_result.h), or null for a null delta.
  // THROWS EDataPacketError for a value that is not a delta, and EDatabaseError when the
  // delta cannot be loaded as a client dataset.
  base::Variant ApplyUpdates(const base::Variant& delta, int max_errors, int& error_count);
  base::Variant ApplyUpdates(const base::Variant& delta, int max_errors, int& error_count,
                             base::Variant& owner_data);
  // OnDataRequest's result; null without handler.
  base::Variant DataRequest(const base::Variant& input);
  // The dataset's parameters (provider_support.h); null when it has none.
  // THROWS EDatabaseError "Missing DataSet property".
  base::Variant GetParams(base::Variant& owner_data);
  // Null: every packet already carries its rows' blobs and details, so a row has nothing
  // more to fetch.
  base::Variant RowRequest(const base::Variant& row, int request_type, base::Variant& owner_data);
  // Runs the dataset's statement with params (command text as for GetRecords).
  // THROWS EDatabaseError "Missing DataSet property", "The dataset cannot execute",
  // "CommandText changes are not allowed", and what the database raises.
  void Execute(const std::string& command_text, base::Variant& params, base::Variant& owner_data);

 protected:
  void Notification(component::TComponent* component, component::TOperation operation) override;

 private:
  data::TDataSet& CheckDataSet() const;
  // Gives the command text and the parameters to the dataset before it runs.
  void Prepare(const std::string& command_text, const base::Variant& params);
  // Why a record of that kind may not be applied; empty when it may.
  std::string RefusalOf(TUpdateKind kind) const;

  data::TDataSet* dataset_ = nullptr;
  bool exported_ = true;
  bool constraints_ = true;
  TProviderOptions options_;
  TUpdateMode update_mode_ = upWhereAll;
  bool fetch_pending_ = false;    // a paged fetch stopped before the last row
  bool opened_for_fetch_ = false;  // and the provider opened the dataset for it
  TBeforeUpdateRecordEvent before_update_record_;
  TProviderDataEvent on_get_data_;
  TRemoteEvent before_get_records_;
  TRemoteEvent after_get_records_;
  TDataRequestEvent on_data_request_;
};

// Registers TDataSetProvider and TClientDataSet with the component class registry, so
// that descriptions can create them by name. Safe to call more than once.
void RegisterBrokerClasses();

}  // namespace platform::broker
