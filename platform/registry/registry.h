// The machine-wide settings store: one file in the registry export text format
// ("Windows Registry Editor Version 5.00"), holding keys under HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT with their typed values in file order. An administrator can import a
// file exported on Windows (UTF-16LE with a byte-order mark, or UTF-8) and export the store
// in the same form.
//
// TRegistry is the key-at-a-time interface the settings code uses: choose a root, open a
// key (optionally creating it), read, write and enumerate its values, close it. Reads see
// the file as it was when the key was opened. Every write is a locked read-modify-write of
// the whole file: the lock serialises writers of all processes, the file is re-read under
// the lock so that no other writer's change is lost, and the new content replaces the old
// file atomically (write to a temporary file, flush, rename), so that a reader or a crash
// never sees a half-written store.
//
// Names of keys and values compare ignoring ASCII letter case, as on Windows; texts are
// Windows-1252 inside the program.
//
// Location: the environment variable GRADE_REGISTRY names the file; without it the store is
// "/etc/grade/registry.reg". A missing file is an empty store.
//
// A TRegistry belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform::registry {

// Failures of the store: unreadable or malformed file (with the line of the fault), a value
// read as the wrong type, a write that could not be completed (the file is then unchanged).
class ERegistryException : public base::Exception {
  using Exception::Exception;
};

enum class RootKey { kLocalMachine, kClassesRoot };

enum class ValueType {
  kString,  // "Name"="text"
  kDword,   // "Name"=dword:0000000a
  kOther,   // any hex(...) or hex: value, kept byte for byte so that an import exports again unchanged
};

// The file the store lives in: $GRADE_REGISTRY, or "/etc/grade/registry.reg".
std::filesystem::path DefaultRegistryFile();

class TRegistry {
 public:
  // REQUIRES: nothing; the file is not touched until a key is opened.
  explicit TRegistry(std::filesystem::path file = DefaultRegistryFile());
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  RootKey GetRootKey() const;
  void SetRootKey(RootKey root);

  // Opens the key path (backslash-separated, without the root) below the root key. Returns
  // false when the key does not exist and can_create is false, or when it had to be created
  // and the store could not be written. THROWS ERegistryException when the file exists but
  // cannot be read or parsed.
  bool OpenKey(const std::string& key, bool can_create);
  // Opens without creating and without a write (read-only access).
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool DeleteKey(const std::string& key);

  // REQUIRES for the value operations: an open key. THROW ERegistryException otherwise.
  bool ValueExists(const std::string& name) const;
  ValueType GetDataType(const std::string& name) const;
  // The value names of the open key, in file order.
  std::vector<std::string> GetValueNames() const;
  // The subkey names of the open key, in file order.
  std::vector<std::string> GetKeyNames() const;

  // THROW ERegistryException when the value is missing or has another type.
  std::string ReadString(const std::string& name) const;
  std::int32_t ReadInteger(const std::string& name) const;

  // THROW ERegistryException when the file cannot be written; the file is then unchanged.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  bool DeleteValue(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whole-store transfer for the administration tool. ImportRegistryFile merges the keys and
// values of an export file into the store (replacing values of the same name); it validates
// the whole input first and changes nothing when any line is malformed.
// THROW ERegistryException with the file and line of the fault, or when the store cannot be
// written.
void ImportRegistryFile(const std::filesystem::path& store, const std::filesystem::path& input);
// Writes the store as a UTF-8 export file (ExportEncoding::kUtf16Le for a file that the
// Windows registry editor imports).
enum class ExportEncoding { kUtf8, kUtf16Le };
void ExportRegistryFile(const std::filesystem::path& store, const std::filesystem::path& output,
                        ExportEncoding encoding = ExportEncoding::kUtf8);

}  // namespace platform::registry
