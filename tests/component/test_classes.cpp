/*
 * Implements the small components that the component and reader tests work with. Each class
 * describes itself in StaticClassInfo, and through these descriptions the registry creates objects
 * by name and the reader sets properties, binds events and fills fields. Setters, Loaded,
 * notifications and destructors write to the one shared Log, so the exact wording and the moment
 * of each entry are part of what the tests compare. RegisterTestClasses has to run before a class
 * is looked up by name.
 */
#include "test_classes.h"

#include <algorithm>
#include <memory>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"
#include "platform/component/class_registry.h"

namespace platform::component::fixture {
namespace {

// Gives the suffix for a log entry, with a leading space for each flag: " loading reading" while
// the text is read, " loading" while references are resolved, and nothing for an ordinary call.
std::string LoadState(const TComponent& component) {
  const TComponentState state = component.ComponentState();
  return std::string(state.Contains(csLoading) ? " loading" : "") +
         (state.Contains(csReading) ? " reading" : "");
}

// The reader accepts exactly these names, and the type's name appears in its error, as in "xdtDB2
// is not a value of TTestServerType".
const TEnumInfo kServerTypes("TTestServerType", {{"xdtCR_Oracle", xdtCR_Oracle},
                                                 {"xdtCR_MSSQL", xdtCR_MSSQL},
                                                 {"xdtADO_Oracle", xdtADO_Oracle},
                                                 {"xdtADO_MSSQL", xdtADO_MSSQL}});
const TEnumInfo kOptions("TTestOptions", {{"coPooling", coPooling},
                                          {"coAutoCommit", coAutoCommit},
                                          {"coReadOnly", coReadOnly}});
const TEnumInfo kFieldTypes("TTestFieldType", {{"ftUnknown", ftUnknown},
                                               {"ftString", ftString},
                                               {"ftInteger", ftInteger}});

}  // namespace

std::vector<std::string>& Log() {
  // Created at the first call and shared by the whole process, so a test clears it before
  // comparing.
  static std::vector<std::string> log;
  return log;
}

// Test fixtures call this before each test; registering the same class again has no effect.
void RegisterTestClasses() {
  RegisterClass<TTestConnection>();
  RegisterClass<TTestQuery>();
  RegisterClass<TTestProvider>();
  RegisterClass<TTestField>();
  RegisterClass<TTestStorage>();
  RegisterClass<TTestLoudStorage>();
  // Registered and therefore found by name, but creating it by name is an error, which the tests
  // rely on.
  RegisterClass<TTestNamedOnly>();
}

// --- TTestConnection

const TClassInfo& TTestConnection::StaticClassInfo() {
  // Built once, at the first call. The same object is returned from then on, so a class can be
  // recognised by the address of its description.
  static const TClassInfo info = DefineClass<TTestConnection, TComponent>(
      "TTestConnection", [](ClassBuilder<TTestConnection>& c) {
        c.Enumeration("ServerType", kServerTypes, &TTestConnection::ServerType,
                      &TTestConnection::SetServerType);
        c.Set("Options", kOptions, &TTestConnection::Options, &TTestConnection::SetOptions);
        c.Integer("Timeout", &TTestConnection::Timeout, &TTestConnection::SetTimeout);
        c.Float("Ratio", &TTestConnection::Ratio, &TTestConnection::SetRatio);
        c.Integer("Mask", &TTestConnection::Mask, &TTestConnection::SetMask);
        c.Boolean("Pooled", &TTestConnection::Pooled, &TTestConnection::SetPooled);
        c.String("Database", &TTestConnection::Database, &TTestConnection::SetDatabase);
        c.Boolean("FailOnLoad", &TTestConnection::FailOnLoad, &TTestConnection::SetFailOnLoad);
        c.Event("BeforeConnect", &TTestConnection::BeforeConnect,
                &TTestConnection::SetBeforeConnect);
      });
  return info;
}

// The base part is still alive in this body, so Name() can be used. Tests read the order of
// destruction from these entries.
TTestConnection::~TTestConnection() { Log().push_back("Destroyed " + Name()); }

void TTestConnection::SetDatabase(const std::string& value) {
  // Throws before the assignment, so the old value stays. During a read this becomes an error at
  // the position of the value.
  if (value == "forbidden") throw base::EDatabaseError("Database forbidden is not allowed");
  database_ = value;
}

// Does nothing when the query is not in the list.
void TTestConnection::Unregister(TTestQuery& query) { std::erase(queries_, &query); }

void TTestConnection::Loaded() {
  TComponent::Loaded();
  // Logged before the possible failure, so a connection that fails to load still leaves its entry.
  Log().push_back("Loaded " + Name());
  if (fail_on_load_) throw base::EDatabaseError("Connection " + Name() + " failed to load");
}

// --- TTestParam, TTestQueryOptions

const TClassInfo& TTestParam::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestParam, TCollectionItem>("TTestParam", [](ClassBuilder<TTestParam>& c) {
        c.String("Name", &TTestParam::Name, &TTestParam::SetName);
        c.Enumeration("DataType", kFieldTypes, &TTestParam::DataType, &TTestParam::SetDataType);
        // A reference to another component: the reader sets it after the whole text, when its
        // target exists.
        c.Component("Source", &TTestParam::Source, &TTestParam::SetSource);
      });
  return info;
}

void TTestParam::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TTestParam*>(&source);
  // A source of another class gives null here. The name UNCOPYABLE lets a test make one chosen
  // item fail. Both are checked before anything is written, so a refused copy leaves this
  // parameter unchanged.
  if (other == nullptr || other->name_ == "UNCOPYABLE") {
    throw base::EConvertError("Cannot assign parameter");
  }
  name_ = other->name_;
  data_type_ = other->data_type_;
}

const TClassInfo& TTestQueryOptions::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TTestQueryOptions, TPersistent>(
      "TTestQueryOptions", [](ClassBuilder<TTestQueryOptions>& c) {
        // The options are plain data members without accessors, so small functions stand in for
        // getter and setter.
        c.Boolean(
            "KeepPrepared", [](TTestQueryOptions& o) { return o.KeepPrepared; },
            [](TTestQueryOptions& o, bool v) { o.KeepPrepared = v; });
        c.Integer(
            "FetchRows", [](TTestQueryOptions& o) { return o.FetchRows; },
            [](TTestQueryOptions& o, int v) { o.FetchRows = v; });
      });
  return info;
}

// --- TTestDriverQuery, TTestQuery

const TClassInfo& TTestDriverQuery::StaticClassInfo() {
  // It publishes nothing of its own, but the description supplies the class name that the provider
  // logs when it drops its data set.
  static const TClassInfo info =
      DefineClass<TTestDriverQuery, TComponent>("TTestDriverQuery", [](auto&) {});
  return info;
}

TTestDriverQuery::~TTestDriverQuery() { Log().push_back("Destroyed " + Name()); }

const TClassInfo& TTestQuery::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestQuery, TComponent>("TTestQuery", [](ClassBuilder<TTestQuery>& c) {
        c.Component("Connection", &TTestQuery::Connection, &TTestQuery::SetConnection);
        c.Strings("SQL", &TTestQuery::SQL, &TTestQuery::SetSQL);
        // Params and Options have a getter and no setter: the reader works on the object the query
        // already has. That is why "Options = 5" is refused with the advice to set its properties
        // one by one.
        c.Collection("Params", &TTestQuery::Params);
        c.Object("Options", &TTestQuery::Options);
        c.Binary("Blob", &TTestQuery::Blob, &TTestQuery::SetBlob);
        c.String("Description", &TTestQuery::Description, &TTestQuery::SetDescription);
      });
  return info;
}

// Creates the sub-component that other components can refer to as xqryVeiculo.Query. The name is
// set before insertion, and afterwards query_ merely points to what this component owns.
TTestQuery::TTestQuery() {
  auto query = std::make_unique<TTestDriverQuery>();
  query->SetName("Query");
  query_ = &InsertComponent(std::move(query));
  // The handler captures this, and sql_ is a member, so the list cannot outlive the object it
  // counts for.
  sql_.SetOnChange(TNotifyEvent([this](TObject*) { ++sql_changes_; }));
}

// The query leaves its connection's list while both are whole: the connection was created
// first, so it is destroyed after the query.
TTestQuery::~TTestQuery() {
  if (connection_ != nullptr) connection_->Unregister(*this);
  // The owned sub-component goes after this body, so "Destroyed xqryVeiculo" precedes "Destroyed
  // Query".
  Log().push_back("Destroyed " + Name());
}

void TTestQuery::SetConnection(TTestConnection* value) {
  // Logged before the change, with the load flags, so a test can tell a reference set by the
  // reader from one set by ordinary code.
  Log().push_back("Connection of " + Name() + " := " + (value ? value->Name() : "none") +
                  LoadState(*this));
  // Leaving the old connection first keeps the query out of two lists, and assigning the same
  // connection again removes it before it is added back.
  if (connection_ != nullptr) connection_->Unregister(*this);
  connection_ = value;
  if (connection_ != nullptr) connection_->Register(*this);
}

void TTestQuery::Loaded() {
  TComponent::Loaded();
  Log().push_back("Loaded " + Name());
}

void TTestQuery::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only the pointer is cleared. The connection itself is going away, so there is no need to leave
  // its list, and the destructor will then find null and skip Unregister.
  if (operation == opRemove && component == connection_) connection_ = nullptr;
}

// --- TTestProvider

const TClassInfo& TTestProvider::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestProvider, TComponent>("TTestProvider", [](ClassBuilder<TTestProvider>& c) {
        c.Component("DataSet", &TTestProvider::DataSet, &TTestProvider::SetDataSet);
      });
  return info;
}

void TTestProvider::SetDataSet(TComponent* value) {
  Log().push_back("DataSet of " + Name() + " := " + (value ? value->Name() : "none") +
                  LoadState(*this));
  // The data set may belong to another owner, whose removals would not be reported here, so the
  // provider asks to be told. The old request is withdrawn before the new one is made; otherwise a
  // data set no longer used would keep this provider in its list.
  if (data_set_ != nullptr) data_set_->RemoveFreeNotification(*this);
  data_set_ = value;
  if (data_set_ != nullptr) data_set_->FreeNotification(*this);
}

void TTestProvider::Loaded() {
  TComponent::Loaded();
  // References are resolved before Loaded runs, so the data set is already in place, even if it
  // stood later in the text.
  Log().push_back("Loaded " + Name() + " on " + (data_set_ ? data_set_->Name() : "none"));
}

void TTestProvider::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Other removals are reported here too, so the component is compared before anything is dropped.
  if (operation == opRemove && component == data_set_) {
    // Told before the data set goes, so it is still whole here.
    Log().push_back(Name() + " drops its " + component->ClassName());
    data_set_ = nullptr;
  }
}

// --- TTestField

const TClassInfo& TTestField::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestField, TComponent>("TTestField", [](ClassBuilder<TTestField>& c) {
        c.String("FieldName", &TTestField::FieldName, &TTestField::SetFieldName);
        c.Integer("Size", &TTestField::Size, &TTestField::SetSize);
      });
  return info;
}

// Called when the field's own description has been read but the whole text has not, so the entry
// ends in " loading reading". The parent is the object it is nested in, which need not be its
// owner.
void TTestField::ReadFinished(TComponent& parent) {
  parent_ = &parent;
  Log().push_back("Read " + Name() + " in " + parent.Name() + LoadState(*this));
}

void TTestField::Loaded() {
  TComponent::Loaded();
  Log().push_back("Loaded " + Name());
}

// --- storages

const TClassInfo& TTestStorage::StaticClassInfo() {
  // Maps the message number to its handler. Numbers without an entry, such as kRefresh + 1, go to
  // DefaultHandler.
  static const TClassInfo info = DefineClass<TTestStorage, TComponent>(
      "TTestStorage",
      [](ClassBuilder<TTestStorage>& c) { c.Message(kRefresh, &TTestStorage::Refresh); });
  return info;
}

void TTestStorage::Refresh(TMessage& message) {
  ++refreshes;
  // Adds to the result instead of setting it, because one message passes through the whole tree: 1
  // from this class and 10 from the loud one make 11.
  message.Result += 1;
}

void TTestStorage::DefaultHandler(TMessage& /*message*/) { ++unhandled; }

const TClassInfo& TTestLoudStorage::StaticClassInfo() {
  // Uses the same message number as its base. Its handler replaces the inherited one, so a loud
  // storage counts 10 and not 11.
  static const TClassInfo info = DefineClass<TTestLoudStorage, TTestStorage>(
      "TTestLoudStorage", [](ClassBuilder<TTestLoudStorage>& c) {
        c.Message(kRefresh, &TTestLoudStorage::RefreshLoudly);
      });
  return info;
}

void TTestLoudStorage::RefreshLoudly(TMessage& message) {
  refreshes += 10;
  message.Result += 10;
}

const TClassInfo& TTestNamedOnly::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestNamedOnly, TComponent>("TTestNamedOnly", [](auto&) {});
  return info;
}

// --- TTestModule

const TClassInfo& TTestModule::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TTestModule, TDataModule>("TTestModule", [](ClassBuilder<TTestModule>& c) {
        // The reader points such a field at the component of the same name, and the field is
        // cleared when that component is removed or destroyed.
        c.Field("conTeste", &TTestModule::conTeste);
        c.Field("xqryVeiculo", &TTestModule::xqryVeiculo);
        c.Method("TestModuleCreate", &TTestModule::TestModuleCreate);
        c.Method("conTesteBeforeConnect", &TTestModule::conTesteBeforeConnect);
        // Published to provoke an error: it takes a number where BeforeConnect passes a sender, so
        // binding it to that event must be refused.
        c.Method("Tally", &TTestModule::Tally);
      });
  return info;
}

void TTestModule::Loaded() {
  TDataModule::Loaded();
  // The root's entry comes before those of its components, since Loaded runs in creation order.
  Log().push_back("Loaded " + Name());
}

void TTestModule::TestModuleCreate(TObject* /*sender*/) { ++creates; }
void TTestModule::conTesteBeforeConnect(TObject* sender) {
  // Compares with the bound field, so a call counts only if the event passes the connection the
  // module knows.
  if (sender == conTeste) ++connects;
}
void TTestModule::Tally(int amount) { connects += amount; }

}  // namespace platform::component::fixture
