// The registry store in memory (internal to platform_registry): keys and their values in
// file order, and the merge of a parsed export file into it.
//
// A key is a section of the file ("[HKEY_LOCAL_MACHINE\Software\X]"). As in export files, a
// section stands on its own: "[...\A\B\C]" may appear without "[...\A\B]". Such a missing
// ancestor is still a key: it exists because something exists below it, it has no values,
// and it gets a section of its own only when a value is written to it. The root key itself
// (empty path) always exists.
//
// Key paths are segments joined by '\', without the root and without leading or trailing
// '\'. Paths and value names compare ignoring ASCII case and keep the spelling they were
// first written with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry {

struct StoredValue {
  std::string name;  // "" is the key's default value ("@" in the file)
  ValueType type = ValueType::kString;
  std::string text;         // kString
  std::uint32_t dword = 0;  // kDword
  // kOther: the data after '=' exactly as written ("hex(2):41,00,\" and its continuation
  // lines with their indentation), so that it is written back unchanged.
  std::vector<std::string> raw_lines;
  std::vector<std::string> comments;  // comment lines written just before the value

  // Same type and data (names and comments aside).
  bool SameData(const StoredValue& other) const;
};

class StoredKey {
 public:
  StoredKey(RootKey root, std::string path) : root(root), path(std::move(path)) {}

  RootKey root;
  std::string path;
  std::vector<std::string> comments;  // comment lines written just before the section

  const std::vector<StoredValue>& Values() const { return values_; }
  const StoredValue* FindValue(std::string_view name) const;
  // Replaces the value of the same name in place (keeping its spelling, position and
  // comments) or appends it. Returns false when the stored value already had this data.
  bool SetValue(StoredValue value);
  bool DeleteValue(std::string_view name);

 private:
  std::vector<StoredValue> values_;
  std::unordered_map<std::string, std::size_t> positions_;  // by upper-cased name
};

// The keys of a store with an index by path, so that reading a large export (a whole
// classes root) stays linear.
class Store {
 public:
  const std::vector<StoredKey>& Keys() const { return keys_; }

  const StoredKey* FindKey(RootKey root, std::string_view path) const;
  StoredKey* FindKey(RootKey root, std::string_view path);
  // True for the root, a key with a section, and a key with a section somewhere below it.
  bool KeyExists(RootKey root, std::string_view path) const;
  // The key's section, appended after the last key when missing. The segments of a new path
  // take the spelling of keys that already exist on the way.
  StoredKey& ObtainKey(RootKey root, std::string_view path);
  // Removes the key and every key below it. Returns false when there was none.
  bool DeleteKeyTree(RootKey root, std::string_view path);
  // The names of the keys one level below `path`, in the order they first appear in the file.
  std::vector<std::string> SubkeyNames(RootKey root, std::string_view path) const;

  std::vector<std::string> trailing_comments;  // comment lines after the last value

 private:
  void Index(std::size_t position);

  std::vector<StoredKey> keys_;
  // By root and upper-cased path: the position of each section in keys_ ...
  std::unordered_map<std::string, std::size_t> sections_;
  // ... and the first spelling of each section's path and of every path above it.
  std::unordered_map<std::string, std::string> spellings_;
};

// A key path as given by a caller ("Software\X", "\Software\X\") in the stored form, or
// nothing when it has an empty segment or a line break.
std::optional<std::string> NormalizeKeyPath(std::string_view path);

// "HKEY_LOCAL_MACHINE" or "HKEY_CLASSES_ROOT".
const char* RootKeyName(RootKey root);
// The full name of a key, as in a section header ("HKEY_LOCAL_MACHINE\Software\X").
std::string FullKeyName(RootKey root, std::string_view path);

// One section of an export file, with its value lines; `deleted` sections ("[-...]") and
// deleted values ("Name"=-) remove what they name when merged.
struct FileValue {
  StoredValue value;
  bool deleted = false;
};
struct FileSection {
  RootKey root = RootKey::kLocalMachine;
  std::string path;
  std::vector<std::string> comments;
  bool deleted = false;
  std::vector<FileValue> lines;
};
struct RegistryDocument {
  std::vector<FileSection> sections;
  std::vector<std::string> trailing_comments;
};

// Merges a document into the store, section by section and line by line. Comments come
// along with the keys and values the document creates; what already existed keeps its own.
void MergeDocument(Store& store, const RegistryDocument& document);

}  // namespace platform::registry
