// Run-time class information of the component model: what the description reader, the
// class registry and message dispatch know about a class. Each class of the model defines
// one TClassInfo (with DefineClass, class_builder.h) holding its name, its parent class, and
// the members it publishes:
//
//   - properties: name, kind and typed accessors that the reader sets values through;
//   - methods: handlers that the events of a description can be bound to by name;
//   - fields: component members of a data module that are set to the component of the same
//     name when the module is read (and cleared when that component goes);
//   - message handlers: what the object does with a message number (TObject::Dispatch).
//
// Lookups search the class itself first and then its ancestors, so a derived class inherits
// everything and may redefine a member of the same name. Names compare ignoring ASCII case.
// A TClassInfo is built once, before first use, and is immutable afterwards, so any thread
// may read it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/variant.h"

namespace platform::component {

class TObject;
class TPersistent;
class TComponent;
class TStrings;
class TCollection;
class TClassInfo;
struct TMessage;

// The names of an enumeration's values, used by enumeration and set properties.
class TEnumInfo {
 public:
  struct Value {
    std::string name;
    int ordinal;
  };

  TEnumInfo(std::string type_name, std::vector<Value> values)
      : type_name_(std::move(type_name)), values_(std::move(values)) {}
  template <typename E>
  TEnumInfo(std::string type_name, std::initializer_list<std::pair<const char*, E>> values)
      : type_name_(std::move(type_name)) {
    for (const auto& [name, value] : values) values_.push_back({name, static_cast<int>(value)});
  }

  const std::string& TypeName() const { return type_name_; }
  const std::vector<Value>& Values() const { return values_; }
  // The ordinal of a value name (ignoring ASCII case), or nothing.
  std::optional<int> OrdinalOf(std::string_view name) const;
  // The name of an ordinal, or nullptr.
  const std::string* NameOf(int ordinal) const;

 private:
  std::string type_name_;
  std::vector<Value> values_;
};

enum class PropertyKind {
  kInteger,
  kFloat,
  kString,
  kBoolean,
  kEnumeration,
  kSet,
  kStrings,     // a string list, assigned by copying lines
  kCollection,  // a collection of items with properties of their own
  kComponent,   // a reference to another component
  kMethod,      // an event: a reference to a handler method
  kObject,      // a nested object (or sub-component) whose properties are set one by one
  kBinary,      // bytes
};

// "integer", "string list", ...: for messages.
const char* PropertyKindName(PropertyKind kind);

// One published property. The accessors take the object as TPersistent and cast it to the
// class that declared the property; they are only called on objects of that class.
class PropertyInfo {
 public:
  struct Integer {
    std::int64_t min;  // the range of the C++ type behind the property
    std::int64_t max;
    std::function<std::int64_t(TPersistent&)> get;
    std::function<void(TPersistent&, std::int64_t)> set;
  };
  struct Float {
    std::function<double(TPersistent&)> get;
    std::function<void(TPersistent&, double)> set;
  };
  struct String {
    std::function<std::string(TPersistent&)> get;
    std::function<void(TPersistent&, const std::string&)> set;
  };
  struct Boolean {
    std::function<bool(TPersistent&)> get;
    std::function<void(TPersistent&, bool)> set;
  };
  struct Enumeration {
    const TEnumInfo* info;
    std::function<int(TPersistent&)> get;
    std::function<void(TPersistent&, int)> set;
  };
  struct Set {
    const TEnumInfo* info;  // every ordinal is in 0..63
    std::function<std::uint64_t(TPersistent&)> get;
    std::function<void(TPersistent&, std::uint64_t)> set;
  };
  struct Strings {
    std::function<TStrings&(TPersistent&)> get;
    std::function<void(TPersistent&, const TStrings&)> set;
  };
  struct Collection {
    std::function<TCollection&(TPersistent&)> get;
  };
  struct Component {
    const TClassInfo* target;  // the class a referenced component must be (or derive from)
    std::function<TComponent*(TPersistent&)> get;
    // THROWS EComponentError when the component is not of the target class.
    std::function<void(TPersistent&, TComponent*)> set;
  };
  struct Method {
    std::type_index signature;  // TEvent<Args...>::Signature()
    std::function<std::string(TPersistent&)> get_name;
    // handler holds the TEvent<Args...>::Handler that MethodInfo::bind made.
    std::function<void(TPersistent&, const std::any& handler, const std::string& name)> set;
  };
  struct Object {
    std::function<TPersistent&(TPersistent&)> get;
  };
  struct Binary {
    std::function<base::Bytes(TPersistent&)> get;
    std::function<void(TPersistent&, const base::Bytes&)> set;
  };
  // In the order of PropertyKind.
  using Accessor = std::variant<Integer, Float, String, Boolean, Enumeration, Set, Strings,
                                Collection, Component, Method, Object, Binary>;

  PropertyInfo(std::string name, Accessor accessor)
      : name_(std::move(name)), accessor_(std::move(accessor)) {}

  const std::string& Name() const { return name_; }
  PropertyKind Kind() const { return static_cast<PropertyKind>(accessor_.index()); }
  const Accessor& Access() const { return accessor_; }

 private:
  std::string name_;
  Accessor accessor_;
};

// A method that events can be bound to by name.
struct MethodInfo {
  std::string name;
  std::type_index signature;
  // A handler (TEvent<Args...>::Handler in a std::any) that calls the method on the object.
  std::function<std::any(TPersistent&)> bind;
};

// A component member of a class (a data module's xqryVeiculo), set by name.
struct FieldInfo {
  std::string name;
  const TClassInfo* target;
  std::function<TComponent*(TPersistent&)> get;
  // THROWS EComponentError when the component is not of the target class.
  std::function<void(TPersistent&, TComponent*)> set;
};

struct MessageHandlerInfo {
  std::uint32_t message;
  std::function<void(TObject&, TMessage&)> handle;
};

class TClassInfo {
 public:
  using Factory = std::function<std::unique_ptr<TComponent>()>;

  // parent: nullptr only for the root class TObject.
  TClassInfo(std::string name, const TClassInfo* parent)
      : name_(std::move(name)), parent_(parent) {}
  TClassInfo(TClassInfo&&) noexcept = default;
  TClassInfo& operator=(TClassInfo&&) noexcept = default;

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  // True for this class and for every class derived from it.
  bool InheritsFrom(const TClassInfo& ancestor) const;

  const PropertyInfo* FindProperty(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const FieldInfo* FindField(std::string_view name) const;
  const MessageHandlerInfo* FindMessageHandler(std::uint32_t message) const;
  // Fields of this class and its ancestors.
  template <typename Fn>
  void ForEachField(Fn&& fn) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
      for (const FieldInfo& field : c->fields_) fn(field);
    }
  }
  // This class's own properties, in declaration order.
  const std::vector<PropertyInfo>& OwnProperties() const { return properties_; }

  // True for component classes that can be created by name (public default constructor).
  bool CanCreate() const { return static_cast<bool>(factory_); }
  // REQUIRES: CanCreate(). A new component without owner.
  std::unique_ptr<TComponent> Create() const;

  // Building, done once by DefineClass. THROW std::logic_error for a member name (or
  // message number) defined twice in the same class: a programming error.
  void AddProperty(PropertyInfo property);
  void AddMethod(MethodInfo method);
  void AddField(FieldInfo field);
  void AddMessageHandler(MessageHandlerInfo handler);
  void SetFactory(Factory factory) { factory_ = std::move(factory); }

 private:
  std::string name_;
  const TClassInfo* parent_;
  std::vector<PropertyInfo> properties_;
  std::vector<MethodInfo> methods_;
  std::vector<FieldInfo> fields_;
  std::vector<MessageHandlerInfo> message_handlers_;
  Factory factory_;
};

}  // namespace platform::component
