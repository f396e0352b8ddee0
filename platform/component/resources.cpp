/*
 * Keeps one table of named byte views for the whole process, guarded by a mutex and searched from
 * the front. RegisterResource fills it, and GetResource turns an empty result of FindResource into
 * an error. A name clash is recorded at registration but thrown only at lookup.
 */
#include "platform/component/resources.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/component/errors.h"

namespace platform::component {
namespace {

struct Resource {
  // Views only: the table copies neither name nor bytes.
  std::string_view name;
  std::string_view bytes;
  bool conflicting = false;  // another content came under the same name
};

struct Resources {
  std::mutex mutex;
  std::vector<Resource> entries;
};

// Built on first use, so that registrations from static initializers of any order work.
Resources& TheResources() {
  static Resources resources;
  return resources;
}

}  // namespace

void RegisterResource(std::string_view name, std::string_view bytes) {
  Resources& resources = TheResources();
  std::lock_guard lock(resources.mutex);
  for (Resource& known : resources.entries) {
    if (base::SameText(known.name, name)) {
      // Only marked, because an exception leaving a static initializer would terminate the
      // program. The mark is not taken back, even if the first contents are registered again.
      if (known.bytes != bytes) known.conflicting = true;
      return;
    }
  }
  resources.entries.push_back({name, bytes});
}

std::optional<std::string_view> FindResource(std::string_view name) {
  Resources& resources = TheResources();
  std::lock_guard lock(resources.mutex);
  for (const Resource& known : resources.entries) {
    if (!base::SameText(known.name, name)) continue;
    if (known.conflicting) {
      throw EResourceError("Resource " + std::string(name) +
                           " is embedded twice with different contents");
    }
    return known.bytes;
  }
  return std::nullopt;
}

std::string_view GetResource(std::string_view name) {
  std::optional<std::string_view> bytes = FindResource(name);
  if (!bytes) throw EResourceError("Resource " + std::string(name) + " not found");
  return *bytes;
}

}  // namespace platform::component
