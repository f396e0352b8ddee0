// TEvent<Args...>: the value of an event property, a reference to a handler method. A data
// module's description binds an event to a method of the module by the method's name; the
// event keeps that name beside the callable, so that the binding can be shown and compared.
// An event assigned in code may carry no name.
//
// A bound handler refers to the object that publishes the method (the data module): the
// module owns the component that holds the event, so the handler never outlives it.
#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <utility>

namespace platform::component {

class TObject;

template <typename... Args>
class TEvent {
 public:
  using Handler = std::function<void(Args...)>;

  TEvent() = default;
  TEvent(Handler handler, std::string method_name = {})  // NOLINT(google-explicit-constructor)
      : handler_(std::move(handler)), method_name_(std::move(method_name)) {}

  // The identity of the handler's parameter list, which a method must match to be bound.
  static std::type_index Signature() { return typeid(void(Args...)); }

  explicit operator bool() const noexcept { return static_cast<bool>(handler_); }
  // REQUIRES: a handler is assigned (test with operator bool first, as callers of an
  // optional event do).
  void operator()(Args... args) const { handler_(std::forward<Args>(args)...); }
  // The name of the bound method; empty when the handler was assigned in code or is unset.
  const std::string& MethodName() const noexcept { return method_name_; }

 private:
  Handler handler_;
  std::string method_name_;
};

// The plain event: the object that raises it.
using TNotifyEvent = TEvent<TObject*>;

}  // namespace platform::component
