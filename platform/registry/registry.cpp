/*
 * Implements the key-at-a-time registry interface and the whole-store import and export on top of
 * the store file functions. Opening a key takes a snapshot of the store, which the value
 * operations read without going back to the file. Changes go through UpdateStoreFile with a
 * callback that edits the current store, and the store it returns becomes the new snapshot.
 * KeyExists and DeleteKey need no open key, while value operations and GetKeyNames throw without
 * one.
 */
#include "platform/registry/registry.h"

#include <cstdlib>
#include <optional>

#include "platform/base/text.h"
#include "platform/registry/registry_text.h"
#include "platform/registry/store_file.h"
#include "platform/registry/store_model.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::kString:
      return "a string";
    case ValueType::kDword:
      return "a dword";
    case ValueType::kOther:
      return "hex data";
  }
  return "an unknown type";
}

// The file format is line-based, so a CR or LF inside a name or text would break its entry apart.
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

fs::path DefaultRegistryFile() {
  const char* file = std::getenv("GRADE_REGISTRY");
  // A variable that is set but empty counts as unset.
  if (file != nullptr && *file != '\0') return file;
  return "/etc/grade/registry.reg";
}

struct TRegistry::Impl {
  fs::path file;
  RootKey root = RootKey::kLocalMachine;
  // Relative to root. An empty path is the root key itself and still counts as open, so test the
  // optional, not the text.
  std::optional<std::string> open_path;  // the open key, when there is one
  Store snapshot;                        // the store as the open key sees it

  std::string OpenKeyName() const { return FullKeyName(root, *open_path); }

  void RequireOpenKey() const {
    if (!open_path) throw ERegistryException("No registry key is open");
  }

  const StoredKey& OpenKeyData() const {
    // Shared empty key, returned by reference. FindKey gives null when the path has no section of
    // its own, or when the key has been deleted since it was opened; both then read as a key
    // without values.
    static const StoredKey kNoValues(RootKey::kLocalMachine, "");
    RequireOpenKey();
    const StoredKey* key = snapshot.FindKey(root, *open_path);
    return key != nullptr ? *key : kNoValues;  // a key that exists through its subkeys only
  }

  const StoredValue& FindValue(const std::string& name) const {
    const StoredValue* value = OpenKeyData().FindValue(name);
    if (value == nullptr) {
      throw ERegistryException("Value \"" + name + "\" not found in key " + OpenKeyName());
    }
    return *value;
  }

  const StoredValue& FindValueOfType(const std::string& name, ValueType type) const {
    const StoredValue& value = FindValue(name);
    if (value.type != type) {
      throw ERegistryException("Value \"" + name + "\" of key " + OpenKeyName() + " is " +
                               TypeName(value.type) + ", not " + TypeName(type));
    }
    return value;
  }

  void Write(StoredValue value) {
    RequireOpenKey();
    if (HasLineBreak(value.name) || HasLineBreak(value.text)) {
      throw ERegistryException("Value \"" + value.name + "\" of key " + OpenKeyName() +
                               ": a line break cannot be stored in the registry file");
    }
    // The snapshot is replaced only once the update has returned; if it throws, the object keeps
    // its earlier view. ObtainKey runs on the current store, not the snapshot, so changes by other
    // writers are kept.
    snapshot = UpdateStoreFile(
        file, [&](Store& store) { return store.ObtainKey(root, *open_path).SetValue(value); });
  }
};

TRegistry::TRegistry(fs::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
TRegistry::~TRegistry() = default;

RootKey TRegistry::GetRootKey() const { return impl_->root; }

void TRegistry::SetRootKey(RootKey root) {
  // The open path is relative to the root, so keeping it would make it name a different key under
  // the new one.
  CloseKey();
  impl_->root = root;
}

bool TRegistry::OpenKey(const std::string& key, bool can_create) {
  // Closing first means that a failed open leaves no key open, not the previous one.
  CloseKey();
  const auto path = NormalizeKeyPath(key);
  if (!path) return false;
  Store store = ReadStoreFile(impl_->file);
  if (!store.KeyExists(impl_->root, *path)) {
    if (!can_create) return false;
    try {
      // The key is looked up again inside the update, since another process may have made it after
      // the read above. Either way, store ends up as the content the update returns.
      store = UpdateStoreFile(impl_->file, [&](Store& current) {
        if (current.KeyExists(impl_->root, *path)) return false;  // made meanwhile
        current.ObtainKey(impl_->root, *path);
        return true;
      });
    } catch (const EStoreWriteError&) {
      // Only a failed write becomes false; other exceptions, such as a malformed file, pass to the
      // caller.
      return false;
    }
  }
  // Both are set together at the end, so an open path has a snapshot that belongs to it.
  impl_->snapshot = std::move(store);
  impl_->open_path = *path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }

void TRegistry::CloseKey() {
  impl_->open_path.reset();
  impl_->snapshot = Store();
}

bool TRegistry::KeyExists(const std::string& key) {
  const auto path = NormalizeKeyPath(key);
  return path && ReadStoreFile(impl_->file).KeyExists(impl_->root, *path);
}

bool TRegistry::DeleteKey(const std::string& key) {
  const auto path = NormalizeKeyPath(key);
  // An empty path would mean the root key, which must stay.
  if (!path || path->empty()) return false;
  bool deleted = false;
  Store store = UpdateStoreFile(impl_->file, [&](Store& current) {
    deleted = current.DeleteKeyTree(impl_->root, *path);
    return deleted;
  });
  // Without an open key the snapshot stays empty. With one it is refreshed, so a deleted subkey no
  // longer shows up in GetKeyNames.
  if (impl_->open_path) impl_->snapshot = std::move(store);
  return deleted;
}

bool TRegistry::ValueExists(const std::string& name) const {
  return impl_->OpenKeyData().FindValue(name) != nullptr;
}

ValueType TRegistry::GetDataType(const std::string& name) const {
  return impl_->FindValue(name).type;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  for (const StoredValue& value : impl_->OpenKeyData().Values()) names.push_back(value.name);
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  // Checked here because this method dereferences open_path without going through OpenKeyData.
  impl_->RequireOpenKey();
  return impl_->snapshot.SubkeyNames(impl_->root, *impl_->open_path);
}

std::string TRegistry::ReadString(const std::string& name) const {
  return impl_->FindValueOfType(name, ValueType::kString).text;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
  // The stored 32 bits are read as signed: dword:ffffffff gives -1, and WriteInteger turns -1 back
  // into ffffffff.
  return static_cast<std::int32_t>(impl_->FindValueOfType(name, ValueType::kDword).dword);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  StoredValue stored;
  stored.name = name;
  stored.type = ValueType::kString;
  stored.text = value;
  impl_->Write(std::move(stored));
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  StoredValue stored;
  stored.name = name;
  stored.type = ValueType::kDword;
  stored.dword = static_cast<std::uint32_t>(value);
  impl_->Write(std::move(stored));
}

bool TRegistry::DeleteValue(const std::string& name) {
  impl_->RequireOpenKey();
  bool deleted = false;
  impl_->snapshot = UpdateStoreFile(impl_->file, [&](Store& store) {
    StoredKey* key = store.FindKey(impl_->root, *impl_->open_path);
    // When the key has no section there is nothing to delete, and unlike a write this does not
    // create it.
    deleted = key != nullptr && key->DeleteValue(name);
    return deleted;
  });
  return deleted;
}

void ImportRegistryFile(const fs::path& store, const fs::path& input) {
  const auto bytes = ReadFileBytes(input);
  if (!bytes) throw ERegistryException(base::Utf8ToAnsi(input.string()) + ": file not found");
  // Parsing finishes before the update starts, so a malformed input throws while the store is
  // still untouched.
  const RegistryDocument document = ParseRegistryFile(*bytes, input.string());
  UpdateStoreFile(store, [&](Store& current) {
    MergeDocument(current, document);
    return true;
  });
}

void ExportRegistryFile(const fs::path& store, const fs::path& output, ExportEncoding encoding) {
  WriteWholeFile(output, FormatRegistryFile(ReadStoreFile(store), encoding));
}

}  // namespace platform::registry
