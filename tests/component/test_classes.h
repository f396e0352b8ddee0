// Small component classes for the tests of the component model: a connection with datasets
// registered on it, a query owning a sub-component "Query", a provider pointing at such a
// sub-component, persistent fields nested under a query, a storage handling a message, and
// a data module publishing its components and handlers. What they see is written to Log().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/component/collection.h"
#include "platform/component/component.h"
#include "platform/component/data_module.h"
#include "platform/component/event.h"
#include "platform/component/set.h"
#include "platform/component/strings.h"

namespace platform::component::fixture {

// Everything the test classes report, in order.
std::vector<std::string>& Log();
// Registers the classes that descriptions create by name. Idempotent.
void RegisterTestClasses();

enum TTestServerType { xdtCR_Oracle, xdtCR_MSSQL, xdtADO_Oracle, xdtADO_MSSQL };
enum TTestOption { coPooling, coAutoCommit, coReadOnly };
enum TTestFieldType { ftUnknown, ftString, ftInteger };

// Declared ahead because the two classes refer to each other: the connection takes and stores
// queries by reference and pointer, and the query holds a pointer back to its connection.
class TTestQuery;

// Keeps its queries as plain pointers and does not own them. A query therefore has to be taken off
// the list before it is destroyed, otherwise an entry in queries_ is left dangling.
class TTestConnection : public TComponent {
 public:
  ~TTestConnection() override;
  static const TClassInfo& StaticClassInfo();
  // Virtual, so a call through a TComponent reference yields the description of the object's real
  // class. A subclass that left this override out would report its parent's class instead of its
  // own.
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TTestServerType ServerType() const { return server_type_; }
  void SetServerType(TTestServerType value) { server_type_ = value; }
  TSet<TTestOption> Options() const { return options_; }
  void SetOptions(TSet<TTestOption> value) { options_ = value; }
  int Timeout() const { return timeout_; }
  void SetTimeout(int value) { timeout_ = value; }
  double Ratio() const { return ratio_; }
  void SetRatio(double value) { ratio_ = value; }
  std::int64_t Mask() const { return mask_; }
  void SetMask(std::int64_t value) { mask_ = value; }
  bool Pooled() const { return pooled_; }
  void SetPooled(bool value) { pooled_ = value; }
  const std::string& Database() const { return database_; }
  // THROWS base::EDatabaseError for "forbidden".
  void SetDatabase(const std::string& value);
  bool FailOnLoad() const { return fail_on_load_; }
  void SetFailOnLoad(bool value) { fail_on_load_ = value; }
  const TNotifyEvent& BeforeConnect() const { return before_connect_; }
  void SetBeforeConnect(TNotifyEvent value) { before_connect_ = std::move(value); }

  // Appends without looking for an existing entry: registering the same query twice stores it
  // twice, and QueryCount() then returns 2.
  void Register(TTestQuery& query) { queries_.push_back(&query); }
  void Unregister(TTestQuery& query);
  int QueryCount() const { return static_cast<int>(queries_.size()); }

  void Loaded() override;

 private:
  TTestServerType server_type_ = xdtCR_Oracle;
  TSet<TTestOption> options_;
  int timeout_ = 0;
  double ratio_ = 0;
  std::int64_t mask_ = 0;
  bool pooled_ = false;
  std::string database_;
  bool fail_on_load_ = false;
  TNotifyEvent before_connect_;
  std::vector<TTestQuery*> queries_;
};

class TTestParam : public TCollectionItem {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  TTestFieldType DataType() const { return data_type_; }
  void SetDataType(TTestFieldType value) { data_type_ = value; }
  TTestConnection* Source() const { return source_; }
  // Stores the pointer and nothing more. The parameter neither owns the connection nor is told
  // here when it goes away, so the connection has to outlive its use through Source().
  void SetSource(TTestConnection* value) { source_ = value; }
  // THROWS base::EConvertError for a parameter named "UNCOPYABLE".
  void Assign(const TPersistent& source) override;

 private:
  std::string name_;
  TTestFieldType data_type_ = ftUnknown;
  TTestConnection* source_ = nullptr;
};

class TTestQueryOptions : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  bool KeepPrepared = false;
  int FetchRows = 0;
};

// The driver dataset of a query: a sub-component named "Query".
class TTestDriverQuery : public TComponent {
 public:
  ~TTestDriverQuery() override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Holds its parts in two ways: strings, parameters, options and blob are members that live and die
// with the query, while connection_ and query_ are plain pointers to separate components.
class TTestQuery : public TComponent {
 public:
  TTestQuery();
  ~TTestQuery() override;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TTestConnection* Connection() const { return connection_; }
  void SetConnection(TTestConnection* value);
  // Hands out the member itself, so a caller can edit the text in place without passing through
  // SetSQL().
  TStrings& SQL() { return sql_; }
  // Copies into the existing list instead of replacing the object, so references obtained earlier
  // from SQL() stay valid.
  void SetSQL(const TStrings& value) { sql_.Assign(value); }
  int SQLChanges() const { return sql_changes_; }
  TCollection& Params() { return params_; }
  TTestQueryOptions& Options() { return options_; }
  // Returns a copy, unlike the accessors for strings and options: changing the result does not
  // touch blob_, and SetBlob() is needed to store it back.
  base::Bytes Blob() const { return blob_; }
  void SetBlob(const base::Bytes& value) { blob_ = value; }
  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& value) { description_ = value; }
  // Dereferences without a check, which relies on the constructor having set query_; that member
  // has no default value of its own.
  TTestDriverQuery& Query() const { return *query_; }

  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TTestConnection* connection_ = nullptr;
  TStringList sql_;
  int sql_changes_ = 0;
  // The item type is given at construction, so the collection knows which class its items have.
  TCollection params_{TCollection::ItemsOf<TTestParam>()};
  TTestQueryOptions options_;
  base::Bytes blob_;
  std::string description_;
  TTestDriverQuery* query_;
};

class TTestProvider : public TComponent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Typed as a plain TComponent rather than TTestQuery, so it can also refer to the driver
  // sub-component, which is a different class.
  TComponent* DataSet() const { return data_set_; }
  void SetDataSet(TComponent* value);
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* data_set_ = nullptr;
};

class TTestField : public TComponent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& value) { field_name_ = value; }
  int Size() const { return size_; }
  void SetSize(int value) { size_ = value; }
  // There is no setter to go with this: parent_ starts as null, and just the class's own code can
  // change it, so a test can read it but not fake it.
  TComponent* Parent() const { return parent_; }
  void ReadFinished(TComponent& parent) override;
  void Loaded() override;

 private:
  std::string field_name_;
  int size_ = 0;
  TComponent* parent_ = nullptr;
};

class TTestStorage : public TComponent {
 public:
  // Static and public, so a sender can build the message without having a storage object at hand.
  static constexpr std::uint32_t kRefresh = 1025;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void DefaultHandler(TMessage& message) override;
  // Both counters start at zero for each object and are public, so a test can read them directly
  // after sending a message.
  int refreshes = 0;
  int unhandled = 0;

 private:
  // Private and not virtual, so the subclass below can neither override nor call it. That is why
  // it brings a separate method of its own.
  void Refresh(TMessage& message);
};

// Handles the refresh message itself, in place of its parent class.
class TTestLoudStorage : public TTestStorage {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 private:
  void RefreshLoudly(TMessage& message);
};

// A class that cannot be created by name (no default constructor).
class TTestNamedOnly : public TComponent {
 public:
  // Declaring this constructor suppresses the implicit default one, which is what the class is
  // for. The argument is ignored, and explicit prevents an int from turning into a component
  // silently.
  explicit TTestNamedOnly(int) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TTestModule : public TDataModule {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Both component pointers are null until they are filled in, so code that runs earlier must not
  // dereference them.
  TTestConnection* conTeste = nullptr;
  TTestQuery* xqryVeiculo = nullptr;
  int creates = 0;
  int connects = 0;

  void Loaded() override;

 private:
  // This and the next handler take the sender as a TObject pointer, the shape of a notification
  // event, whereas Tally() takes a number and cannot be used as one.
  void TestModuleCreate(TObject* sender);
  void conTesteBeforeConnect(TObject* sender);
  void Tally(int amount);
};

}  // namespace platform::component::fixture
