// The store's file on disk (internal to platform_registry): reading it, and the locked
// read-modify-write that every change goes through.
//
// Readers take no lock: the file is only ever replaced whole, by rename, so a reader sees
// the old content or the new one. Writers of all threads and processes serialise on an
// exclusive flock of "<store>.lock" beside the store; the lock lives in a file of its own so
// that the store can be replaced under it. The lock file is never removed: a writer could
// otherwise lock a file just unlinked while another locks its successor.
//
// A change writes the whole new content to a temporary file in the store's directory,
// flushes it to disk, renames it over the store and flushes the directory. A replaced file
// keeps its permission bits (and its owner, when the process may set it); a new one gets
// 0644 less the umask: the store holds enciphered connect strings, never a key. A store
// path that is a symbolic link is written through to the file it names.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/registry/store_model.h"

namespace platform::registry {

// A change that could not be written; the file is as it was.
class EStoreWriteError : public ERegistryException {
  using ERegistryException::ERegistryException;
};

// The bytes of a file, or nothing when it (or a directory on its way) does not exist.
// THROWS ERegistryException when it cannot be read or is larger than kMaxRegistryFileBytes.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file);

// The store in `file`; a missing file is an empty store.
// THROWS ERegistryException when the file cannot be read or parsed.
Store ReadStoreFile(const std::filesystem::path& file);

// Under the writers' lock: reads the store, lets `change` modify it and, when `change`
// returns true, replaces the file with the result. Returns the store as the file now holds it.
// THROWS EStoreWriteError when the lock or the new file cannot be had (the file is then
// unchanged), ERegistryException when the current file cannot be read or parsed, and
// whatever `change` throws (nothing is written then).
Store UpdateStoreFile(const std::filesystem::path& file, const std::function<bool(Store&)>& change);

// Replaces (or creates) `file` with `bytes` through a temporary file and a rename; a path
// that exists and is not a regular file (a pipe, /dev/stdout) is written directly.
// THROWS EStoreWriteError; a regular file is then unchanged.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform::registry
