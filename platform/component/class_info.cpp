/*
 * Looks up what a class publishes by scanning plain vectors, from the class itself along the
 * parent_ chain, and stops at the first match. The Add functions fill those vectors while
 * DefineClass runs and check for duplicates only within the class being built, which is what lets
 * a derived class redefine an inherited member. The Find functions return pointers into the
 * vectors, so adding a member after a lookup could leave such a pointer dangling.
 */
#include "platform/component/class_info.h"

#include <stdexcept>

#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/component/component.h"
#include "platform/component/errors.h"

namespace platform::component {

// An optional, not a sentinel, reports an unknown name, because any int, including 0 and -1, may
// be an ordinal.
std::optional<int> TEnumInfo::OrdinalOf(std::string_view name) const {
  for (const Value& value : values_) {
    if (base::SameText(value.name, name)) return value.ordinal;
  }
  return std::nullopt;
}

// When two names share an ordinal, the one listed first is returned. The pointer refers into
// values_ and lives only as long as this object.
const std::string* TEnumInfo::NameOf(int ordinal) const {
  for (const Value& value : values_) {
    if (value.ordinal == ordinal) return &value.name;
  }
  return nullptr;
}

const char* PropertyKindName(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kInteger:
      return "integer";
    case PropertyKind::kFloat:
      return "number";
    case PropertyKind::kString:
      return "string";
    case PropertyKind::kBoolean:
      return "Boolean";
    case PropertyKind::kEnumeration:
      return "enumeration value";
    case PropertyKind::kSet:
      return "set";
    case PropertyKind::kStrings:
      return "string list";
    case PropertyKind::kCollection:
      return "collection";
    case PropertyKind::kComponent:
      return "component reference";
    case PropertyKind::kMethod:
      return "method name";
    case PropertyKind::kObject:
      return "object";
    case PropertyKind::kBinary:
      return "binary data";
  }
  // Reached only for a value outside the enumerators; each listed kind returns above.
  return "value";
}

// Classes are compared by address, not by name, so this relies on each class having a single
// TClassInfo that stays in place.
bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (c == &ancestor) return true;
  }
  return false;
}

const PropertyInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    for (const PropertyInfo& property : c->properties_) {
      if (base::SameText(property.Name(), name)) return &property;
    }
  }
  return nullptr;
}

const MethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    for (const MethodInfo& method : c->methods_) {
      if (base::SameText(method.name, name)) return &method;
    }
  }
  return nullptr;
}

const FieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    for (const FieldInfo& field : c->fields_) {
      if (base::SameText(field.name, name)) return &field;
    }
  }
  return nullptr;
}

// Gives only the nearest handler: when a class and its parent both handle a number, the parent's
// entry is not returned.
const MessageHandlerInfo* TClassInfo::FindMessageHandler(std::uint32_t message) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    for (const MessageHandlerInfo& handler : c->message_handlers_) {
      if (handler.message == message) return &handler;
    }
  }
  return nullptr;
}

// Without a factory this call throws std::bad_function_call, hence the need to test CanCreate()
// first.
std::unique_ptr<TComponent> TClassInfo::Create() const { return factory_(); }

void detail::ThrowWrongClass(const TComponent& component, const TClassInfo& target) {
  const std::string name = component.Name().empty() ? "A component" : component.Name();
  throw EComponentError(name + " is a " + component.ClassName() + ", not a " + target.Name());
}

namespace {

// name_of hides the difference between PropertyInfo, which has a Name() method, and the structs
// with a plain name member. Case is ignored here as in the lookups, so "SQL" and "Sql" clash;
// otherwise the second could never be found.
template <typename List, typename NameOf>
void CheckUnique(const std::string& class_name, const List& list, std::string_view name,
                 NameOf name_of) {
  for (const auto& entry : list) {
    if (base::SameText(name_of(entry), name)) {
      throw std::logic_error(class_name + " defines " + std::string(name) + " twice");
    }
  }
}

}  // namespace

void TClassInfo::AddProperty(PropertyInfo property) {
  // The name is passed as a view into property, so the check has to finish before property is
  // moved from. A throw here leaves the list unchanged.
  CheckUnique(name_, properties_, property.Name(), [](const auto& p) { return p.Name(); });
  properties_.push_back(std::move(property));
}

void TClassInfo::AddMethod(MethodInfo method) {
  CheckUnique(name_, methods_, method.name, [](const auto& m) { return m.name; });
  methods_.push_back(std::move(method));
}

void TClassInfo::AddField(FieldInfo field) {
  CheckUnique(name_, fields_, field.name, [](const auto& f) { return f.name; });
  fields_.push_back(std::move(field));
}

void TClassInfo::AddMessageHandler(MessageHandlerInfo handler) {
  for (const MessageHandlerInfo& known : message_handlers_) {
    if (known.message == handler.message) {
      throw std::logic_error(name_ + " handles message " + std::to_string(handler.message) +
                             " twice");
    }
  }
  message_handlers_.push_back(std::move(handler));
}

}  // namespace platform::component
