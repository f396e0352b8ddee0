// The process-wide registry of component classes by name, through which a description's
// "object Name: TClass" creates its components. Names compare ignoring ASCII case.
//
// A class is registered explicitly (RegisterClass<TXQuery>()), by a library's registration
// function, or as the type of a published field of a class (ClassBuilder::Field). Note that
// a registration placed in a static initializer of a static library only runs when the
// linker keeps that object file.
//
// Registration and lookup may run on any thread.
#pragma once

#include <memory>
#include <string_view>

#include "platform/component/class_info.h"

namespace platform::component {

class TComponent;

// Registers a class under its name; registering the same class again does nothing.
// THROWS EComponentError when another class of that name is registered.
void RegisterClass(const TClassInfo& class_info);
template <typename T>
void RegisterClass() {
  RegisterClass(T::StaticClassInfo());
}

// The registered class of that name, or nullptr.
const TClassInfo* FindClass(std::string_view class_name);

// A new component of the registered class, without owner.
// THROWS EComponentError when no class has the name or the class cannot be created by name.
std::unique_ptr<TComponent> CreateComponent(std::string_view class_name);
// A new component of the registered class, owned by owner.
// THROWS EComponentError as above, and when owner cannot take it (InsertComponent).
TComponent& CreateComponent(std::string_view class_name, TComponent& owner);

}  // namespace platform::component
