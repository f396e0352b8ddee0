// Resources embedded in the program: the bytes of files (data module descriptions, above
// all) compiled into a library by grade_embed_resources (cmake/embed_resources.cmake), each
// under its file name. Names compare ignoring ASCII case.
//
// The generated sources register their files while the program starts; lookups may run on
// any thread.
#pragma once

#include <optional>
#include <string_view>

namespace platform::component {

// The bytes of the resource of that name, or nothing.
// THROWS EResourceError when two different contents were registered under the name.
std::optional<std::string_view> FindResource(std::string_view name);
// The bytes of the resource of that name.
// THROWS EResourceError when there is no such resource, or two under that name.
std::string_view GetResource(std::string_view name);

// Registers bytes under name. REQUIRES: both stay valid for the life of the program (the
// generated sources pass static arrays). The same bytes registered twice under one name
// count once.
void RegisterResource(std::string_view name, std::string_view bytes);

// What generated sources define: one static object per file, registering it.
struct ResourceRegistration {
  ResourceRegistration(std::string_view name, std::string_view bytes) {
    RegisterResource(name, bytes);
  }
};

}  // namespace platform::component
