/*
 * Keeps one list of pointers to class information and searches it by name under a mutex. Creation
 * holds the lock only for the lookup and runs the factory after releasing it, so a component's
 * constructor may itself register or look up classes without deadlocking. The list borrows its
 * entries, so a registered TClassInfo must outlive every later lookup.
 */
#include "platform/component/class_registry.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/component/component.h"
#include "platform/component/errors.h"

namespace platform::component {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const TClassInfo*> classes;
};

// Built on the first call, so registration also works from static initializers of other source
// files.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The caller must hold registry.mutex, which is not recursive.
const TClassInfo* FindLocked(Registry& registry, std::string_view class_name) {
  for (const TClassInfo* info : registry.classes) {
    if (base::SameText(info->Name(), class_name)) return info;
  }
  return nullptr;
}

}  // namespace

void RegisterClass(const TClassInfo& class_info) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const TClassInfo* known = FindLocked(registry, class_info.Name());
  // Repeats are normal: two classes with a field of the same component class both register it.
  if (known == &class_info) return;
  if (known != nullptr) {
    throw EComponentError("A class named " + class_info.Name() + " is already registered");
  }
  registry.classes.push_back(&class_info);
}

const TClassInfo* FindClass(std::string_view class_name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return FindLocked(registry, class_name);
}

std::unique_ptr<TComponent> CreateComponent(std::string_view class_name) {
  const TClassInfo* info = FindClass(class_name);
  if (info == nullptr) throw EComponentError("Class " + std::string(class_name) + " not found");
  if (!info->CanCreate()) {
    throw EComponentError("Class " + info->Name() + " cannot be created by name");
  }
  return info->Create();
}

TComponent& CreateComponent(std::string_view class_name, TComponent& owner) {
  return owner.InsertComponent(CreateComponent(class_name));
}

}  // namespace platform::component
