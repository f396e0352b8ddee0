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
// Keys and values keep file order; a new value goes to the end of its key, a new key after
// the last key. As in export files, a key's section does not need its parents' sections:
// "[...\A\B\C]" alone makes A\B a key too (it exists, has no values, and lists C among
// its subkeys). The root key itself always exists.
//
// The file is written as UTF-8 without a byte-order mark, with CRLF line ends, one section
// per key followed by its values and a blank line; ';' comment lines are kept before the key
// or value they precede. It is read in UTF-8 or UTF-16LE, with CRLF or LF; a malformed file
// is an error naming the file and the line, and so is a file larger than 64 MiB (naming the
// file). A change to the store is never written over a file that cannot be read. Writers lock
// "<file>.lock" beside the store (created when missing, never removed); readers take no
// lock. A replaced store keeps its permissions; a new one is created 0644 less the umask.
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
  // Any hex: or hex(N): value (binary, expandable and multiple strings, qwords...), kept
  // byte for byte as written so that an import exports again unchanged.
  kOther,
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
  // and the store could not be written (a missing directory, for one: only the file is
  // created), and for a path with an empty segment. THROWS ERegistryException when the file
  // exists but cannot be read or parsed.
  bool OpenKey(const std::string& key, bool can_create);
  // Opens without creating and without a write (read-only access).
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  // Deletes the key with every key below it. Returns false when there is no such key (the
  // root key is never deleted). THROWS ERegistryException when the store cannot be written.
  bool DeleteKey(const std::string& key);

  // REQUIRES for the value operations: an open key. THROW ERegistryException otherwise.
  // They see the store as it was when the key was opened, or as this object's last write
  // left it. The name "" is the key's default value ("@" in the file).
  bool ValueExists(const std::string& name) const;
  // THROWS ERegistryException when the value is missing.
  ValueType GetDataType(const std::string& name) const;
  // The value names of the open key, in file order.
  std::vector<std::string> GetValueNames() const;
  // The names of the keys one level below the open key, in the order they first appear in
  // the file (as the first segment of a section path below it).
  std::vector<std::string> GetKeyNames() const;

  // THROW ERegistryException when the value is missing or has another type.
  std::string ReadString(const std::string& name) const;
  std::int32_t ReadInteger(const std::string& name) const;

  // THROW ERegistryException when the file cannot be written; the file is then unchanged.
  // Also when the name or the text holds a line break, which the file cannot carry. A value
  // of another type is replaced in place; a key deleted meanwhile is made again.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  // Returns false when the value does not exist.
  bool DeleteValue(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whole-store transfer for the administration tool. ImportRegistryFile merges the keys and
// values of an export file into the store (replacing values of the same name); it validates
// the whole input first and changes nothing when any line is malformed. "[-ROOT\key]" lines
// delete a key with its subkeys, "Name"=- lines a value.
// THROW ERegistryException with the file and line of the fault, or when the store cannot be
// written.
void ImportRegistryFile(const std::filesystem::path& store, const std::filesystem::path& input);
// Writes the store as an export file: UTF-8 as the store itself (ExportEncoding::kUtf16Le,
// with a byte-order mark, for a file that the Windows registry editor imports). Importing
// the export into an empty store gives the same store. The output replaces an existing file
// atomically; a pipe or device is written directly.
// THROW ERegistryException when the store cannot be read or the output written.
enum class ExportEncoding { kUtf8, kUtf16Le };
void ExportRegistryFile(const std::filesystem::path& store, const std::filesystem::path& output,
                        ExportEncoding encoding = ExportEncoding::kUtf8);

}  // namespace platform::registry
