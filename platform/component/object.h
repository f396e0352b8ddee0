// The roots of the class hierarchy of the component model.
//
// TObject carries the run-time class information (class_info.h) and message dispatch by
// number: a class registers handlers for message numbers in its class information, and
// Dispatch calls the handler of the most derived class that has one, or DefaultHandler.
// TPersistent is an object that descriptions can hold: it has published properties and can
// copy another object of its kind (Assign).
//
// Every class of the model that publishes something defines
//   static const TClassInfo& StaticClassInfo();
//   const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
// so that the information of the object's real class is found through the base class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component/class_info.h"

namespace platform::component {

// A message sent to an object by number. Handlers read the arguments and may set Result.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }

  const std::string& ClassName() const { return ClassInfo().Name(); }
  // Compares the class name ignoring ASCII case.
  bool ClassNameIs(std::string_view name) const;
  // True when the object's class is class_info or derives from it.
  bool InheritsFrom(const TClassInfo& class_info) const {
    return ClassInfo().InheritsFrom(class_info);
  }

  // Calls the handler that the object's class (or the nearest ancestor) registered for
  // message.Msg, or DefaultHandler when there is none. Exceptions of the handler propagate.
  virtual void Dispatch(TMessage& message);
  // What happens to a message without handler: nothing, unless a class says otherwise.
  virtual void DefaultHandler(TMessage& message);
};

class TPersistent : public TObject {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Copies what source holds into this object. The base class copies nothing.
  // THROWS base::EConvertError ("Cannot assign a TX to a TY") when the classes cannot be
  // copied into each other.
  virtual void Assign(const TPersistent& source);
};

}  // namespace platform::component
