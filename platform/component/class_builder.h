// Defining a class's run-time information. A class of the model writes, in its source file:
//
//   const TClassInfo& TXQuery::StaticClassInfo() {
//     static const TClassInfo info =
//         DefineClass<TXQuery, TXDataSet>("TXQuery", [](ClassBuilder<TXQuery>& c) {
//           c.Boolean("Active", &TXQuery::Active, &TXQuery::SetActive);
//           c.Strings("SQL", &TXQuery::SQL, &TXQuery::SetSQL);
//           c.Component("Connection", &TXQuery::Connection, &TXQuery::SetConnection);
//           c.Event("BeforeOpen", &TXQuery::BeforeOpen, &TXQuery::SetBeforeOpen);
//         });
//     return info;
//   }
//
// Getters and setters are anything std::invoke can call with the object (member functions or
// lambdas taking T&). The kind of a property is the builder method's; its C++ type is checked
// at compile time, and a value is range-checked before it reaches an integer setter.
// A component class with a public default constructor can be created by name.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/component/class_info.h"
#include "platform/component/class_registry.h"
#include "platform/component/collection.h"
#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/component/set.h"
#include "platform/component/strings.h"

namespace platform::component {
namespace detail {

template <typename T>
struct IsEvent : std::false_type {};
template <typename... Args>
struct IsEvent<TEvent<Args...>> : std::true_type {};

template <typename T>
struct IsSet : std::false_type {};
template <typename E>
struct IsSet<TSet<E>> : std::true_type {};

template <typename Get, typename T>
using Read = std::invoke_result_t<Get&, T&>;
template <typename Get, typename T>
using ReadValue = std::remove_cvref_t<Read<Get, T>>;

template <typename T, typename Base>
T& Self(Base& object) {
  return dynamic_cast<T&>(object);
}

template <typename V>
constexpr std::int64_t MaxOf() {
  if constexpr (std::is_unsigned_v<V> && sizeof(V) >= sizeof(std::int64_t)) {
    return std::numeric_limits<std::int64_t>::max();
  } else {
    return static_cast<std::int64_t>(std::numeric_limits<V>::max());
  }
}

// THROWS EComponentError naming both classes.
[[noreturn]] void ThrowWrongClass(const TComponent& component, const TClassInfo& target);

// component as a C*, or a throw when it is of another class; nullptr stays nullptr.
template <typename C>
C* ComponentAs(TComponent* component) {
  if (component == nullptr) return nullptr;
  C* typed = dynamic_cast<C*>(component);
  if (typed == nullptr) ThrowWrongClass(*component, C::StaticClassInfo());
  return typed;
}

}  // namespace detail

template <typename T>
class ClassBuilder {
 public:
  explicit ClassBuilder(TClassInfo& info) : info_(info) {}

  template <typename Get, typename Put>
  ClassBuilder& Integer(std::string name, Get get, Put set) {
    using V = detail::ReadValue<Get, T>;
    static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>,
                  "an integer property reads an integral type");
    Add(std::move(name),
        PropertyInfo::Integer{
            static_cast<std::int64_t>(std::numeric_limits<V>::min()), detail::MaxOf<V>(),
            [get](TPersistent& o) {
              return static_cast<std::int64_t>(std::invoke(get, detail::Self<T>(o)));
            },
            [set](TPersistent& o, std::int64_t v) {
              std::invoke(set, detail::Self<T>(o), static_cast<V>(v));
            }});
    return *this;
  }

  template <typename Get, typename Put>
  ClassBuilder& Float(std::string name, Get get, Put set) {
    using V = detail::ReadValue<Get, T>;
    static_assert(std::is_floating_point_v<V>, "a float property reads a floating-point type");
    Add(std::move(name),
        PropertyInfo::Float{[get](TPersistent& o) {
                              return static_cast<double>(std::invoke(get, detail::Self<T>(o)));
                            },
                            [set](TPersistent& o, double v) {
                              std::invoke(set, detail::Self<T>(o), static_cast<V>(v));
                            }});
    return *this;
  }

  template <typename Get, typename Put>
  ClassBuilder& String(std::string name, Get get, Put set) {
    static_assert(std::is_convertible_v<detail::Read<Get, T>, std::string>,
                  "a string property reads a string");
    Add(std::move(name),
        PropertyInfo::String{
            [get](TPersistent& o) { return std::string(std::invoke(get, detail::Self<T>(o))); },
            [set](TPersistent& o, const std::string& v) {
              std::invoke(set, detail::Self<T>(o), v);
            }});
    return *this;
  }

  template <typename Get, typename Put>
  ClassBuilder& Boolean(std::string name, Get get, Put set) {
    static_assert(std::is_same_v<detail::ReadValue<Get, T>, bool>,
                  "a Boolean property reads a bool");
    Add(std::move(name),
        PropertyInfo::Boolean{
            [get](TPersistent& o) { return std::invoke(get, detail::Self<T>(o)); },
            [set](TPersistent& o, bool v) { std::invoke(set, detail::Self<T>(o), v); }});
    return *this;
  }

  // REQUIRES: info outlives the class information (a static).
  template <typename Get, typename Put>
  ClassBuilder& Enumeration(std::string name, const TEnumInfo& info, Get get, Put set) {
    using V = detail::ReadValue<Get, T>;
    static_assert(std::is_enum_v<V>, "an enumeration property reads an enumeration");
    Add(std::move(name),
        PropertyInfo::Enumeration{&info,
                                  [get](TPersistent& o) {
                                    return static_cast<int>(std::invoke(get, detail::Self<T>(o)));
                                  },
                                  [set](TPersistent& o, int v) {
                                    std::invoke(set, detail::Self<T>(o), static_cast<V>(v));
                                  }});
    return *this;
  }

  // REQUIRES: info outlives the class information; its ordinals lie in 0..63.
  template <typename Get, typename Put>
  ClassBuilder& Set(std::string name, const TEnumInfo& info, Get get, Put set) {
    using V = detail::ReadValue<Get, T>;
    static_assert(detail::IsSet<V>::value, "a set property reads a TSet");
    for (const TEnumInfo::Value& value : info.Values()) {
      if (value.ordinal < 0 || value.ordinal > 63) {
        throw std::logic_error(info.TypeName() + " cannot be a set: ordinals lie in 0..63");
      }
    }
    Add(std::move(name),
        PropertyInfo::Set{
            &info, [get](TPersistent& o) { return std::invoke(get, detail::Self<T>(o)).Bits(); },
            [set](TPersistent& o, std::uint64_t v) {
              std::invoke(set, detail::Self<T>(o), V::FromBits(v));
            }});
    return *this;
  }

  // get gives the object's own list; set copies the lines of the given one.
  template <typename Get, typename Put>
  ClassBuilder& Strings(std::string name, Get get, Put set) {
    static_assert(std::is_convertible_v<detail::Read<Get, T>, TStrings&>,
                  "a string list property reads a TStrings&");
    Add(std::move(name),
        PropertyInfo::Strings{
            [get](TPersistent& o) -> TStrings& { return std::invoke(get, detail::Self<T>(o)); },
            [set](TPersistent& o, const TStrings& v) { std::invoke(set, detail::Self<T>(o), v); }});
    return *this;
  }

  template <typename Get>
  ClassBuilder& Collection(std::string name, Get get) {
    static_assert(std::is_convertible_v<detail::Read<Get, T>, TCollection&>,
                  "a collection property reads a TCollection&");
    Add(std::move(name), PropertyInfo::Collection{[get](TPersistent& o) -> TCollection& {
          return std::invoke(get, detail::Self<T>(o));
        }});
    return *this;
  }

  // get gives a C* for a component class C; set takes one. The reader checks the class of
  // the referenced component before set sees it.
  template <typename Get, typename Put>
  ClassBuilder& Component(std::string name, Get get, Put set) {
    using P = detail::Read<Get, T>;
    using C = std::remove_cv_t<std::remove_pointer_t<P>>;
    static_assert(std::is_pointer_v<P> && std::is_base_of_v<TComponent, C>,
                  "a component property reads a pointer to a component class");
    Add(std::move(name),
        PropertyInfo::Component{
            &C::StaticClassInfo(),
            [get](TPersistent& o) -> TComponent* { return std::invoke(get, detail::Self<T>(o)); },
            [set](TPersistent& o, TComponent* v) {
              std::invoke(set, detail::Self<T>(o), detail::ComponentAs<C>(v));
            }});
    return *this;
  }

  // get gives a TEvent<Args...>; set takes one.
  template <typename Get, typename Put>
  ClassBuilder& Event(std::string name, Get get, Put set) {
    using E = detail::ReadValue<Get, T>;
    static_assert(detail::IsEvent<E>::value, "an event property reads a TEvent");
    Add(std::move(name),
        PropertyInfo::Method{
            E::Signature(),
            [get](TPersistent& o) {
              return std::string(std::invoke(get, detail::Self<T>(o)).MethodName());
            },
            [set](TPersistent& o, const std::any& handler, const std::string& method) {
              std::invoke(set, detail::Self<T>(o),
                          E(std::any_cast<const typename E::Handler&>(handler), method));
            }});
    return *this;
  }

  // A nested object or sub-component whose properties a description sets one by one
  // ("Options.KeepPrepared = True"); get gives the object itself.
  template <typename Get>
  ClassBuilder& Object(std::string name, Get get) {
    static_assert(std::is_convertible_v<detail::Read<Get, T>, TPersistent&>,
                  "an object property reads a TPersistent&");
    Add(std::move(name), PropertyInfo::Object{[get](TPersistent& o) -> TPersistent& {
          return std::invoke(get, detail::Self<T>(o));
        }});
    return *this;
  }

  template <typename Get, typename Put>
  ClassBuilder& Binary(std::string name, Get get, Put set) {
    static_assert(std::is_same_v<detail::ReadValue<Get, T>, base::Bytes>,
                  "a binary property reads base::Bytes");
    Add(std::move(name),
        PropertyInfo::Binary{[get](TPersistent& o) { return std::invoke(get, detail::Self<T>(o)); },
                             [set](TPersistent& o, const base::Bytes& v) {
                               std::invoke(set, detail::Self<T>(o), v);
                             }});
    return *this;
  }

  // A method that a description can bind events of the same parameters to, by name.
  template <typename... Args>
  ClassBuilder& Method(std::string name, void (T::*method)(Args...)) {
    info_.AddMethod(MethodInfo{
        std::move(name), TEvent<Args...>::Signature(), [method](TPersistent& o) -> std::any {
          T& self = detail::Self<T>(o);
          return typename TEvent<Args...>::Handler(
              [&self, method](Args... args) { (self.*method)(std::forward<Args>(args)...); });
        }});
    return *this;
  }

  // A component member that the reader sets to the owned component of the same name (and
  // that is cleared when that component goes). Registers the member's class, so that the
  // description can create it by name.
  template <typename C>
  ClassBuilder& Field(std::string name, C* T::*member) {
    static_assert(std::is_base_of_v<TComponent, C>, "a field holds a component");
    RegisterClass<C>();
    info_.AddField(
        FieldInfo{std::move(name), &C::StaticClassInfo(),
                  [member](TPersistent& o) -> TComponent* { return detail::Self<T>(o).*member; },
                  [member](TPersistent& o, TComponent* v) {
                    detail::Self<T>(o).*member = detail::ComponentAs<C>(v);
                  }});
    return *this;
  }

  ClassBuilder& Message(std::uint32_t number, void (T::*handler)(TMessage&)) {
    info_.AddMessageHandler(MessageHandlerInfo{
        number, [handler](TObject& o, TMessage& m) { (detail::Self<T>(o).*handler)(m); }});
    return *this;
  }

 private:
  void Add(std::string name, PropertyInfo::Accessor accessor) {
    info_.AddProperty(PropertyInfo(std::move(name), std::move(accessor)));
  }

  TClassInfo& info_;
};

// The class information of T, derived from Parent (void for the root), with the members
// that define adds.
template <typename T, typename Parent, typename Define>
TClassInfo DefineClass(std::string name, Define&& define) {
  const TClassInfo* parent = nullptr;
  if constexpr (!std::is_void_v<Parent>) {
    static_assert(std::is_base_of_v<Parent, T>, "the parent class must be a base of T");
    parent = &Parent::StaticClassInfo();
  }
  TClassInfo info(std::move(name), parent);
  if constexpr (std::is_base_of_v<TComponent, T> && std::is_default_constructible_v<T> &&
                !std::is_abstract_v<T>) {
    info.SetFactory([] { return std::unique_ptr<TComponent>(std::make_unique<T>()); });
  }
  ClassBuilder<T> builder(info);
  define(builder);
  return info;
}

}  // namespace platform::component
