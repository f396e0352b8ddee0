// TXQuery and its driver datasets.
//
// PROPERTY RULES. Every stored property has a field of its own in the query, written
// first; the driver dataset receives the value where its kind takes it, and reading asks
// the driver where it has the value (caching the answer in the field):
//
//   Active              while loading: remembered for Loaded; otherwise the driver's Active
//   Filter, Filtered    the driver's, on every kind
//   IndexFieldNames     written to a native driver; read from it, else the field
//   MasterSource        native: the driver's MasterSource; ADO: the driver's DataSource
//   ParamCheck          the driver's, on every kind
//   ReadOnly            native: the driver's ReadOnly; ADO: LockType ltReadOnly or
//                       ltOptimistic, read back as "the lock is read-only"
//   UniDirectional      native: the driver's UniDirectional; ADO: CursorType
//                       ctOpenForwardOnly or ctKeyset, read back as "forward-only"
//   CachedUpdates       native drivers only; the field otherwise
//   CursorLocation      ADO drivers only; the field otherwise
//   Params, SQL         own lists only; they reach the driver in ApplyConnection and in
//                       TransferParams (SQL also on every change of the list)
//   DataSource,         links of a data source or provider to the driver dataset, kept in
//   Provider            the field and moved to the new driver dataset on a rebuild
//
// The native kinds are told from ADO by the class of the driver dataset, Oracle from SQL
// Server by the own server type.
#include "xdb/x_query.h"

#include <utility>
#include <vector>

#include "platform/component/class_builder.h"
#include "platform/drivers/ms/ms_connection.h"
#include "platform/drivers/ora/ora_session.h"
#include "xdb/param_transfer.h"
#include "xdb/x_fields.h"

namespace xdb {

namespace component = platform::component;
namespace data = platform::data;
namespace drivers = platform::drivers;

using component::TComponent;
using component::TObject;
using data::TDataSet;
using data::TDataSource;
using data::TField;
using data::TParam;
using data::TParams;
using platform::broker::TDataSetProvider;

namespace {

drivers::TCustomDADataSet* AsNative(TDataSet* dataset) {
  return dynamic_cast<drivers::TCustomDADataSet*>(dataset);
}

drivers::TADOQuery* AsADO(TDataSet* dataset) { return dynamic_cast<drivers::TADOQuery*>(dataset); }

// The TXQuery that owns dataset when dataset is one of the driver datasets of XDb.
TXQuery* OwningQuery(TDataSet* dataset) {
  if (dataset == nullptr) return nullptr;
  if (dynamic_cast<TXOraQuery*>(dataset) == nullptr &&
      dynamic_cast<TXMSQuery*>(dataset) == nullptr &&
      dynamic_cast<TXADOQuery*>(dataset) == nullptr) {
    return nullptr;
  }
  return dynamic_cast<TXQuery*>(dataset->Owner());
}

// Link changes ask the datasets they touch whether they are open, and a driver dataset
// answers that with its owner's link check; while a link is being changed (or checked)
// on this thread that check must not run, or it would see a half-made link.
thread_local int link_change_depth = 0;

class LinkChange {
 public:
  LinkChange() { ++link_change_depth; }
  ~LinkChange() { --link_change_depth; }
  LinkChange(const LinkChange&) = delete;
  LinkChange& operator=(const LinkChange&) = delete;
};

bool Settled(const TComponent& component) {
  const component::TComponentState state = component.ComponentState();
  return !state.Contains(component::csLoading) && !state.Contains(component::csDestroying);
}

// The driver dataset's side of its additions: the owner's transfer and the owner's link
// check.
void TransferForOwner(const TDataSet& dataset) {
  if (auto* query = dynamic_cast<TXQuery*>(dataset.Owner())) query->TransferParams();
}

void CheckOwnerLinks(const TDataSet& dataset) {
  if (link_change_depth > 0 || !Settled(dataset)) return;
  auto* query = dynamic_cast<TXQuery*>(dataset.Owner());
  if (query != nullptr && Settled(*query)) query->CheckLinks();
}


}  // namespace

// The values of TCursorLocation for stored properties ("CursorLocation = clUseClient").
const component::TEnumInfo& CursorLocationEnum() {
  static const component::TEnumInfo info("TCursorLocation",
                                         {std::pair{"clUseServer", drivers::clUseServer},
                                          std::pair{"clUseClient", drivers::clUseClient}});
  return info;
}

// --- Driver datasets

const component::TClassInfo& TXOraQuery::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXOraQuery, drivers::TOraQuery>(
      "TXOraQuery", [](component::ClassBuilder<TXOraQuery>&) {});
  return info;
}

TXOraQuery::TXOraQuery() {
  SetAutoCommit(true);
  Options().RequiredFields = false;
  Options().KeepPrepared = true;  // repeated opens with new values reuse the statement
  SetFetchAll(true);
}

const component::TClassInfo* TXOraQuery::GetFieldClass(data::TFieldType type) const {
  return XFieldClass(type);
}

void TXOraQuery::InternalInitFieldDefs() {
  TransferForOwner(*this);
  drivers::TOraQuery::InternalInitFieldDefs();
}

bool TXOraQuery::IsCursorOpen() const {
  CheckOwnerLinks(*this);
  return drivers::TOraQuery::IsCursorOpen();
}

const component::TClassInfo& TXMSQuery::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXMSQuery, drivers::TMSQuery>(
      "TXMSQuery", [](component::ClassBuilder<TXMSQuery>&) {});
  return info;
}

TXMSQuery::TXMSQuery() {
  Options().AutoPrepare = true;
  SetFetchAll(true);
}

const component::TClassInfo* TXMSQuery::GetFieldClass(data::TFieldType type) const {
  return XFieldClass(type);
}

void TXMSQuery::InternalInitFieldDefs() {
  TransferForOwner(*this);
  drivers::TMSQuery::InternalInitFieldDefs();
}

bool TXMSQuery::IsCursorOpen() const {
  CheckOwnerLinks(*this);
  return drivers::TMSQuery::IsCursorOpen();
}

const component::TClassInfo& TXADOQuery::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXADOQuery, drivers::TADOQuery>(
      "TXADOQuery", [](component::ClassBuilder<TXADOQuery>&) {});
  return info;
}

TXADOQuery::TXADOQuery() { SetEnableBCD(false); }

const component::TClassInfo* TXADOQuery::GetFieldClass(data::TFieldType type) const {
  return XFieldClass(type);
}

void TXADOQuery::InternalInitFieldDefs() {
  TransferForOwner(*this);
  drivers::TADOQuery::InternalInitFieldDefs();
}

bool TXADOQuery::IsCursorOpen() const {
  CheckOwnerLinks(*this);
  return drivers::TADOQuery::IsCursorOpen();
}

// --- TXQuery

template <typename C>
void TXQuery::DropLink(C*& link) {
  C* old = link;
  link = nullptr;
  if (old != nullptr) ForgetIfUnused(*old);
}

void TXQuery::ForgetIfUnused(TComponent& component) {
  if (&component != data_source_ && &component != provider_ && &component != master_source_) {
    RemoveFreeNotification(component);
  }
}

const component::TClassInfo& TXQuery::StaticClassInfo() {
  using T = TXQuery;
  static const component::TClassInfo info =
      component::DefineClass<T, TXDataSet>("TXQuery", [](component::ClassBuilder<T>& c) {
        c.Boolean("Active", &T::Active, &T::SetActive);
        c.Boolean("CachedUpdates", &T::CachedUpdates, &T::SetCachedUpdates);
        c.String("Filter", &T::Filter, &T::SetFilter);
        c.Boolean("Filtered", &T::Filtered, &T::SetFiltered);
        c.String("IndexFieldNames", &T::IndexFieldNames, &T::SetIndexFieldNames);
        c.Component("MasterSource", &T::MasterSource, &T::SetMasterSource);
        c.Boolean("ParamCheck", &T::ParamCheck, &T::SetParamCheck);
        c.Collection("Params", [](T& q) -> component::TCollection& { return q.Params(); });
        c.Boolean("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
        c.Strings(
            "SQL", [](T& q) -> component::TStrings& { return q.SQL(); },
            [](T& q, const component::TStrings& v) { q.SetSQL(v); });
        c.Boolean("UniDirectional", &T::UniDirectional, &T::SetUniDirectional);
        c.Component("DataSource", &T::DataSource, &T::SetDataSource);
        c.Component("Provider", &T::Provider, &T::SetProvider);
        c.Enumeration("CursorLocation", CursorLocationEnum(), &T::CursorLocation,
                      &T::SetCursorLocation);
        c.Event("AfterCancel", &T::AfterCancel, &T::SetAfterCancel);
        c.Event("AfterClose", &T::AfterClose, &T::SetAfterClose);
        c.Event("AfterDelete", &T::AfterDelete, &T::SetAfterDelete);
        c.Event("AfterEdit", &T::AfterEdit, &T::SetAfterEdit);
        c.Event("AfterInsert", &T::AfterInsert, &T::SetAfterInsert);
        c.Event("AfterOpen", &T::AfterOpen, &T::SetAfterOpen);
        c.Event("AfterPost", &T::AfterPost, &T::SetAfterPost);
        c.Event("AfterRefresh", &T::AfterRefresh, &T::SetAfterRefresh);
        c.Event("AfterScroll", &T::AfterScroll, &T::SetAfterScroll);
        c.Event("BeforeCancel", &T::BeforeCancel, &T::SetBeforeCancel);
        c.Event("BeforeClose", &T::BeforeClose, &T::SetBeforeClose);
        c.Event("BeforeDelete", &T::BeforeDelete, &T::SetBeforeDelete);
        c.Event("BeforeEdit", &T::BeforeEdit, &T::SetBeforeEdit);
        c.Event("BeforeInsert", &T::BeforeInsert, &T::SetBeforeInsert);
        c.Event("BeforeOpen", &T::BeforeOpen, &T::SetBeforeOpen);
        c.Event("BeforePost", &T::BeforePost, &T::SetBeforePost);
        c.Event("BeforeRefresh", &T::BeforeRefresh, &T::SetBeforeRefresh);
        c.Event("BeforeScroll", &T::BeforeScroll, &T::SetBeforeScroll);
        c.Event("OnCalcFields", &T::OnCalcFields, &T::SetOnCalcFields);
        c.Event("OnDeleteError", &T::OnDeleteError, &T::SetOnDeleteError);
        c.Event("OnEditError", &T::OnEditError, &T::SetOnEditError);
        c.Event("OnFilterRecord", &T::OnFilterRecord, &T::SetOnFilterRecord);
        c.Event("OnNewRecord", &T::OnNewRecord, &T::SetOnNewRecord);
        c.Event("OnPostError", &T::OnPostError, &T::SetOnPostError);
        c.Event("AfterExecute", &T::AfterExecute, &T::SetAfterExecute);
        c.Event("AfterFetch", &T::AfterFetch, &T::SetAfterFetch);
        c.Event("BeforeFetch", &T::BeforeFetch, &T::SetBeforeFetch);
        c.Event("OnUpdateError", &T::OnUpdateError, &T::SetOnUpdateError);
        c.Event("OnUpdateRecord", &T::OnUpdateRecord, &T::SetOnUpdateRecord);
        c.Event("AfterUpdateExecute", &T::AfterUpdateExecute, &T::SetAfterUpdateExecute);
        c.Event("BeforeUpdateExecute", &T::BeforeUpdateExecute, &T::SetBeforeUpdateExecute);
      });
  return info;
}

TXQuery::TXQuery() {
  RegisterFieldProxies();
  sql_.SetOnChange(component::TNotifyEvent([this](TObject*) { SQLChanged(); }));
  const TXDBType type = ServerTypeFromSettings("");
  SetOwnServerType(type);
  ServerTypeChanged(type);  // no driver dataset yet: this creates it
}

TXQuery::~TXQuery() {
  sql_.SetOnChange({});
  // Out of the connection's list before the driver dataset goes, so that nothing reaches
  // a query that is half destroyed.
  if (TXConnection* connection = Connection()) connection->UnregisterDataSet(*this);
  ReleaseDriverObject();
}

void TXQuery::CreateDriverDataSet(TXDBType type) {
  std::unique_ptr<TDataSet> created;
  switch (type) {
    case xdtCR_Oracle:
      created = std::make_unique<TXOraQuery>();
      break;
    case xdtCR_MSSQL:
      created = std::make_unique<TXMSQuery>();
      break;
    default:
      created = std::make_unique<TXADOQuery>();
      break;
  }
  created->SetName("Query");
  query_ = &InsertComponent(std::move(created));
}

void TXQuery::ReleaseDriverObject() {
  if (query_ == nullptr) return;
  TDataSet* query = query_;
  query_ = nullptr;
  // Destroying the dataset closes it without events and lets its persistent fields go;
  // the data source and provider linked to it hear of it and drop it.
  DestroyComponent(*query);
}

void TXQuery::ServerTypeChanged(TXDBType new_type) {
  if (IsLoading()) return;
  if (new_type == ServerType() && query_ != nullptr) return;
  LinkChange changing;
  TComponent* owner = Owner();

  // The data source: the field's, else the first of the owner's linked to the driver.
  TDataSource* source = data_source_;
  if (source != nullptr && source->DataSet() != nullptr && source->DataSet() != query_) {
    source = nullptr;  // re-pointed elsewhere since: that link is not ours to move
  }
  if (source == nullptr && query_ != nullptr && owner != nullptr) {
    for (int i = 0; i < owner->ComponentCount() && source == nullptr; ++i) {
      auto* candidate = dynamic_cast<TDataSource*>(&owner->Components(i));
      if (candidate != nullptr && candidate->DataSet() == query_) source = candidate;
    }
  }
  if (source != nullptr && source->DataSet() == query_) source->SetDataSet(nullptr);
  DropLink(data_source_);

  // The provider: the first of the owner's linked to the driver, else the field's (a
  // provider stored with its own DataSet link is found so too).
  TDataSetProvider* provider = nullptr;
  if (query_ != nullptr && owner != nullptr) {
    for (int i = 0; i < owner->ComponentCount() && provider == nullptr; ++i) {
      auto* candidate = dynamic_cast<TDataSetProvider*>(&owner->Components(i));
      if (candidate != nullptr && candidate->DataSet() == query_) provider = candidate;
    }
  }
  if (provider == nullptr && provider_ != nullptr &&
      (provider_->DataSet() == nullptr || provider_->DataSet() == query_)) {
    provider = provider_;
  }
  if (provider != nullptr && provider->DataSet() == query_) provider->SetDataSet(nullptr);
  DropLink(provider_);

  TDataSource* master = MasterSource();

  // The persistent fields, in their order; the driver's own (default) fields go with it.
  std::vector<TField*> fields;
  if (query_ != nullptr) {
    for (TField* field : query_->Fields()) {
      if (field->Owner() != query_) fields.push_back(field);
    }
  }

  ReleaseDriverObject();
  CreateDriverDataSet(new_type);
  SetOwnServerType(new_type);

  // Through the setters, so that the links are made as any assignment makes them.
  SetDataSource(source);
  SetProvider(provider);
  SetMasterSource(master);

  for (TField* field : fields) field->SetDataSet(query_);
}

void TXQuery::ApplyConnection() {
  if (IsLoading()) return;
  if (TXConnection* connection = Connection()) {
    if (connection->ServerType() != ServerType() || query_ == nullptr) {
      ServerTypeChanged(connection->ServerType());
    }
    TComponent* driver_connection = connection->DriverConnection();
    if (ServerType() == xdtCR_Oracle) {
      if (auto* ora = dynamic_cast<drivers::TOraQuery*>(query_)) {
        ora->SetSession(dynamic_cast<drivers::TOraSession*>(driver_connection));
      }
    } else if (auto* ms = dynamic_cast<drivers::TMSQuery*>(query_)) {
      ms->SetConnection(dynamic_cast<drivers::TMSConnection*>(driver_connection));
    } else if (auto* ado = AsADO(query_)) {
      ado->SetConnection(dynamic_cast<drivers::TADOConnection*>(driver_connection));
    }
  }
  if (query_ == nullptr) return;

  query_->SetFilter(filter_);
  query_->SetFiltered(filtered_);
  if (auto* native = AsNative(query_)) {
    native->SetIndexFieldNames(index_field_names_);
    native->SetMasterSource(master_source_);
    native->SetParamCheck(param_check_);
    native->SetParams(params_);
    native->SetReadOnly(read_only_);
    native->SQL().Assign(sql_);
    native->SetUniDirectional(unidirectional_);
    native->SetCachedUpdates(cached_updates_);
  } else if (auto* ado = AsADO(query_)) {
    ado->SetIndexFieldNames(index_field_names_);
    ado->SetParamCheck(param_check_);
    ado->Parameters().Assign(params_);
    ado->SQL().Assign(sql_);
    ado->SetLockType(read_only_ ? drivers::ltReadOnly : drivers::ltOptimistic);
    ado->SetCursorType(unidirectional_ ? drivers::ctOpenForwardOnly : drivers::ctKeyset);
    ado->SetCursorLocation(cursor_location_);
  }
  HookDriverEvents();
  // The active flag goes last: an open needs the statement, the parameters and the
  // BeforeOpen hook (which transfers them) in place.
  query_->SetActive(active_);
}

void TXQuery::HookDriverEvents() {
  if (query_ == nullptr) return;
  HookDataSetEvents(*query_, events_, ServerType() == xdtCR_Oracle, /*fetch_events=*/true,
                    [this] { TransferParams(); });
}

void TXQuery::Loaded() {
  TXDataSet::Loaded();
  ApplyConnection();
  if (streamed_active_) SetActive(true);
}

void TXQuery::GetChildren(const std::function<void(TComponent&)>& proc,
                          const TComponent& root) const {
  if (query_ == nullptr) return;
  for (TField* field : query_->Fields()) {
    if (field->Owner() == &root) proc(*field);
  }
}

// --- Statement and parameters

void TXQuery::SQLChanged() {
  if (auto* native = AsNative(query_)) {
    native->SQL().Assign(sql_);
  } else if (auto* ado = AsADO(query_)) {
    ado->SQL().Assign(sql_);
  }
  if (!IsLoading()) TransferParams();
}

void TXQuery::TransferParams() {
  if (query_ == nullptr) return;
  const TXDBType type = ServerType();
  if (auto* native = AsNative(query_)) {
    if (type == xdtCR_Oracle) {
      // An unchanged text keeps the prepared statement.
      if (native->SQL().Text() != sql_.Text()) native->SQL().Assign(sql_);
    } else {
      native->SQL().Clear();
      native->SQL().Assign(sql_);
    }
    TransferParamValues(params_, native->Params(), type);
  } else if (auto* ado = AsADO(query_)) {
    if (ado->DataSource() == nullptr) {
      ado->SQL().Clear();
      ado->SQL().Assign(sql_);
    }
    TransferParamValues(params_, ado->Parameters(), type);
  }
}

// --- Properties

bool TXQuery::Active() const {
  if (query_ != nullptr) active_ = query_->Active();
  return active_;
}

void TXQuery::SetActive(bool value) {
  if (IsLoading()) {
    streamed_active_ = value;
    return;
  }
  active_ = value;
  if (query_ != nullptr) query_->SetActive(value);
}

bool TXQuery::CachedUpdates() const {
  if (auto* native = AsNative(query_)) cached_updates_ = native->CachedUpdates();
  return cached_updates_;
}

void TXQuery::SetCachedUpdates(bool value) {
  cached_updates_ = value;
  if (auto* native = AsNative(query_)) native->SetCachedUpdates(value);
}

std::string TXQuery::Filter() const {
  if (query_ != nullptr) filter_ = query_->Filter();
  return filter_;
}

void TXQuery::SetFilter(std::string value) {
  filter_ = std::move(value);
  if (query_ != nullptr) query_->SetFilter(filter_);
}

bool TXQuery::Filtered() const {
  if (query_ != nullptr) filtered_ = query_->Filtered();
  return filtered_;
}

void TXQuery::SetFiltered(bool value) {
  filtered_ = value;
  if (query_ != nullptr) query_->SetFiltered(value);
}

std::string TXQuery::IndexFieldNames() const {
  if (auto* native = AsNative(query_)) index_field_names_ = native->IndexFieldNames();
  return index_field_names_;
}

void TXQuery::SetIndexFieldNames(std::string value) {
  index_field_names_ = std::move(value);
  if (auto* native = AsNative(query_)) native->SetIndexFieldNames(index_field_names_);
}

TDataSource* TXQuery::MasterSource() const {
  if (auto* native = AsNative(query_)) {
    master_source_ = native->MasterSource();
  } else if (auto* ado = AsADO(query_)) {
    master_source_ = ado->DataSource();
  }
  return master_source_;
}

void TXQuery::SetMasterSource(TDataSource* value) {
  TDataSource* old = master_source_;
  master_source_ = value;
  if (old != value) {
    if (old != nullptr) ForgetIfUnused(*old);
    // The ADO driver does not watch its master; the query does it for both.
    if (value != nullptr) FreeNotification(*value);
  }
  if (auto* native = AsNative(query_)) {
    native->SetMasterSource(value);
  } else if (auto* ado = AsADO(query_)) {
    ado->SetDataSource(value);
  }
}

bool TXQuery::ParamCheck() const {
  if (auto* native = AsNative(query_)) {
    param_check_ = native->ParamCheck();
  } else if (auto* ado = AsADO(query_)) {
    param_check_ = ado->ParamCheck();
  }
  return param_check_;
}

void TXQuery::SetParamCheck(bool value) {
  param_check_ = value;
  if (auto* native = AsNative(query_)) {
    native->SetParamCheck(value);
  } else if (auto* ado = AsADO(query_)) {
    ado->SetParamCheck(value);
  }
}

bool TXQuery::ReadOnly() const {
  if (auto* native = AsNative(query_)) {
    read_only_ = native->ReadOnly();
  } else if (auto* ado = AsADO(query_)) {
    // The ADO driver keeps its rows read-only whatever the lock: the lock is the setting.
    read_only_ = ado->LockType() == drivers::ltReadOnly;
  }
  return read_only_;
}

void TXQuery::SetReadOnly(bool value) {
  read_only_ = value;
  if (auto* native = AsNative(query_)) {
    native->SetReadOnly(value);
  } else if (auto* ado = AsADO(query_)) {
    ado->SetLockType(value ? drivers::ltReadOnly : drivers::ltOptimistic);
  }
}

bool TXQuery::UniDirectional() const {
  if (auto* native = AsNative(query_)) {
    unidirectional_ = native->UniDirectional();
  } else if (auto* ado = AsADO(query_)) {
    unidirectional_ = ado->CursorType() == drivers::ctOpenForwardOnly;
  }
  return unidirectional_;
}

void TXQuery::SetUniDirectional(bool value) {
  unidirectional_ = value;
  if (auto* native = AsNative(query_)) {
    native->SetUniDirectional(value);
  } else if (auto* ado = AsADO(query_)) {
    ado->SetCursorType(value ? drivers::ctOpenForwardOnly : drivers::ctKeyset);
  }
}

TCursorLocation TXQuery::CursorLocation() const {
  if (auto* ado = AsADO(query_)) cursor_location_ = ado->CursorLocation();
  return cursor_location_;
}

void TXQuery::SetCursorLocation(TCursorLocation value) {
  cursor_location_ = value;
  if (auto* ado = AsADO(query_)) ado->SetCursorLocation(value);
}

// --- Links

void TXQuery::SetDataSource(TDataSource* value) {
  if (value == data_source_) return;
  LinkChange changing;
  if (data_source_ != nullptr && data_source_->DataSet() == query_)
    data_source_->SetDataSet(nullptr);
  DropLink(data_source_);
  if (value != nullptr) {
    TXQuery* other = OwningQuery(value->DataSet());
    if (other != nullptr && other != this && other->DataSource() == value) {
      other->SetDataSource(nullptr);
    }
    value->SetDataSet(query_);
    FreeNotification(*value);
  }
  data_source_ = value;
}

void TXQuery::SetProvider(TDataSetProvider* value) {
  if (value == provider_) return;
  LinkChange changing;
  if (provider_ != nullptr && provider_->DataSet() == query_) provider_->SetDataSet(nullptr);
  DropLink(provider_);
  if (value != nullptr) {
    TXQuery* other = OwningQuery(value->DataSet());
    if (other != nullptr && other != this && other->Provider() == value) {
      other->SetProvider(nullptr);
    }
    value->SetDataSet(query_);
    FreeNotification(*value);
  }
  provider_ = value;
}

void TXQuery::CheckLinks() {
  if (IsLoading() || link_change_depth > 0 || query_ == nullptr) return;
  LinkChange checking;
  // A link that someone re-pointed keeps its new dataset; the query only forgets it.
  if (data_source_ != nullptr && data_source_->DataSet() != query_) DropLink(data_source_);
  if (provider_ != nullptr && provider_->DataSet() != query_) DropLink(provider_);
}

void TXQuery::Notification(TComponent* component, component::TOperation operation) {
  if (operation == component::opRemove && component != nullptr) {
    if (component == query_) query_ = nullptr;
    if (component == data_source_) data_source_ = nullptr;
    if (component == provider_) provider_ = nullptr;
    if (component == master_source_) {
      master_source_ = nullptr;
      if (auto* ado = AsADO(query_); ado != nullptr && ado->DataSource() == component) {
        ado->SetDataSource(nullptr);
      }
    }
  }
  TXDataSet::Notification(component, operation);
}

// --- Operations

void TXQuery::Open() {
  if (query_ == nullptr) {
    RaiseNoDriverObject();
  }
  query_->Open();
}

void TXQuery::Close() {
  if (query_ != nullptr) query_->Close();
}

TField* TXQuery::FieldByName(std::string_view name) const {
  return query_ != nullptr ? &query_->FieldByName(name) : nullptr;
}

int TXQuery::RecordCount() const { return query_ != nullptr ? query_->RecordCount() : 0; }

}  // namespace xdb
