/*
 * Copies the settings key of the registry store into a Settings object and answers lookups from
 * that copy by connection id. Load fills a local object and moves it into place as its last step,
 * so a throw on the way leaves the previous state. A lookup with an empty id takes the id from the
 * thread binding table, then searches its own table and falls back to the default id. The free
 * functions forward to one process-wide Settings, which has no lock of its own: LoadSettings has
 * to finish before other threads read it.
 */
#include "settings/Srv_Registro.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "settings/cipher_key_file.h"
#include "settings/criptografa.h"

namespace settings {
namespace {

using platform::base::SameText;
using platform::base::UpperCase;
using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;

constexpr char kStringConex[] = "StringConex";
constexpr char kUsedDatabase[] = "UsedDatabase";
constexpr char kDBOwner[] = "DBOwner";

// The text after `key` in the connect string up to the next ';' or the end. The key is found
// in the upper-cased string, the text cut from the string as stored.
std::string ConnectField(const std::string& value, const std::string& upper, std::string_view key) {
  // The position found in the upper-cased text is applied to the stored text, so both must have
  // the same length, and key must be given in upper case. In "User Id=a;Password=b" the key "USER
  // ID=" is found at 0, the cut starts at 8 and stops at the ';' at 9, which gives "a".
  const std::size_t found = upper.find(key);
  if (found == std::string::npos) return std::string();
  const std::size_t start = found + key.size();
  const std::size_t end = value.find(';', start);
  return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "User Id=a;Password=b;Data Source=c" becomes "a/b@c". A missing field leaves its place empty but
// the separators stay, so an empty connect string becomes "/@".
std::string OracleShortForm(const std::string& value) {
  const std::string upper = UpperCase(value);
  return ConnectField(value, upper, "USER ID=") + "/" + ConnectField(value, upper, "PASSWORD=") +
         "@" + ConnectField(value, upper, "DATA SOURCE=");
}

// The id an operation works with: the given one, or the calling thread's, or "211" when
// that cannot be found out.
std::string ResolveConnectionId(std::string_view connection_id) {
  if (!connection_id.empty()) return std::string(connection_id);
  try {
    // A thread without a binding yields empty text here, not an exception. That still ends at the
    // default entry, because Load stores no entry with an empty id and Lookup then tries "211".
    return GetThreadConnectionId(CurrentThreadId());
  } catch (const std::exception&) {
    return kDefaultConnectionId;
  }
}

// Keeps a stack of ids per thread, so that a nested call gives the outer call its id back when it
// ends. After Bind "5" and Bind "7" the lookup gives "7", after one Unbind "5", after the next
// empty text. Each Bind therefore needs its own Unbind.
class ThreadBindingTable {
 public:
  void Bind(ThreadId thread, std::string_view connection_id) {
    std::lock_guard lock(mutex_);
    bindings_[std::to_string(thread)].emplace_back(connection_id);
  }
  void Unbind(ThreadId thread) {
    std::lock_guard lock(mutex_);
    const auto found = bindings_.find(std::to_string(thread));
    if (found == bindings_.end()) return;
    found->second.pop_back();
    // Erasing an emptied list keeps back() in Lookup and pop_back() above valid, since neither
    // checks for an empty list.
    if (found->second.empty()) bindings_.erase(found);
  }
  std::string Lookup(ThreadId thread) const {
    std::lock_guard lock(mutex_);
    const auto found = bindings_.find(std::to_string(thread));
    // The id is copied while the lock is held; a reference could dangle after an Unbind on another
    // thread.
    return found == bindings_.end() ? std::string() : found->second.back();
  }

 private:
  mutable std::mutex mutex_;
  // Thread id as decimal text -> its bindings, latest last; never an empty list.
  std::map<std::string, std::vector<std::string>> bindings_;
};

ThreadBindingTable& Bindings() {
  static ThreadBindingTable table;
  return table;
}

Settings& ProcessSettings() {
  static Settings settings;
  return settings;
}

}  // namespace

Settings::Settings() = default;

void Settings::Load(const std::filesystem::path& store, const std::filesystem::path& key_file,
                    Access access) {
  Settings loaded;
  TRegistry registry(store);
  registry.SetRootKey(RootKey::kLocalMachine);
  const bool opened = access == Access::kLoader ? registry.OpenKey(kSettingsKey, true)
                                                : registry.OpenKeyReadOnly(kSettingsKey);
  if (!opened) {
    *this = std::move(loaded);
    return;
  }

  loaded.db_conn_type_ = "CORELAB";
  if (registry.ValueExists("DBConnType")) {
    // Upper-cased because ConnectString compares the type exactly with "CORELAB".
    loaded.db_conn_type_ = UpperCase(registry.ReadString("DBConnType"));
  } else if (access == Access::kLoader) {
    // Only a default written for the administrator's benefit: a store this process may not
    // write must not keep it from running.
    try {
      registry.WriteString("DBConnType", "CORELAB");
    } catch (const ERegistryException&) {
    }
  }

  auto read_integer = [&registry](const char* name, std::int32_t fallback) {
    return registry.ValueExists(name) ? registry.ReadInteger(name) : fallback;
  };
  loaded.set_ora_session_ = std::to_string(read_integer("SetOraSession", 1));
  // Kept as decimal text, which Pooling() compares with "1": a stored 2 counts as off.
  loaded.pooling_ = std::to_string(read_integer("Pooling", 0));
  loaded.max_pool_size_ = read_integer("MaxPoolSize", 100);
  loaded.min_pool_size_ = read_integer("MinPoolSize", 0);

  // Filled by the first non-empty connect string and reused for the others, so one load reads the
  // key file at most once.
  std::optional<CipherKey> key;
  struct Prefix {
    const char* name;
    Table* table;
    bool enciphered;
  } const prefixes[] = {
      {kStringConex, &loaded.string_conex_, true},
      {kUsedDatabase, &loaded.used_database_, false},
      {kDBOwner, &loaded.db_owner_, false},
  };
  for (const std::string& name : registry.GetValueNames()) {
    const std::string upper_name = UpperCase(name);
    for (const Prefix& prefix : prefixes) {
      const std::string_view prefix_name(prefix.name);
      if (upper_name.find(UpperCase(prefix_name)) == std::string::npos) continue;
      // The name contains the prefix and so is at least as long, which keeps substr in range.
      // "DBOwner12" loses 7 characters and gives id "12". The prefix loop goes on after a match,
      // so a name holding two prefixes enters both tables, with an id cut for each.
      std::string id = name.substr(prefix_name.size());
      if (id.empty()) id = kDefaultConnectionId;
      std::string value = registry.ReadString(name);
      // An empty connect string is stored undeciphered; Lookup treats it like a missing one.
      if (prefix.enciphered && !value.empty()) {
        if (!key) key.emplace(ReadKeyFile(key_file));
        value = DecipherText(value, *key);
      }
      prefix.table->push_back({std::move(id), std::move(value)});
    }
  }
  registry.CloseKey();
  *this = std::move(loaded);
}

std::string Settings::Lookup(const Table& table, std::string_view resolved_id) {
  for (std::string_view id : {resolved_id, std::string_view(kDefaultConnectionId)}) {
    for (const Entry& entry : table) {
      if (!SameText(entry.id, id)) continue;
      if (!entry.value.empty()) return entry.value;
      // The first entry of an id decides, even when it is empty. With "5" empty, a second "5"
      // holding "x" and "211" holding "y", a lookup of "5" gives "y".
      break;
    }
  }
  return std::string();
}

std::string Settings::ConnectString(std::string_view connection_id) const {
  const std::string id = ResolveConnectionId(connection_id);
  std::string value = Lookup(string_conex_, id);
  // The fallback to "211" applies to each table separately: an id with its own connect string but
  // no database kind takes the kind of "211". The kind is compared as stored, so "Oracle" keeps
  // the long form.
  if (db_conn_type_ == "CORELAB" && Lookup(used_database_, id) == "ORACLE") {
    value = OracleShortForm(value);
  }
  return value;
}

std::string Settings::UsedDatabase(std::string_view connection_id) const {
  return Lookup(used_database_, ResolveConnectionId(connection_id));
}

std::string Settings::DBOwner(std::string_view connection_id) const {
  return Lookup(db_owner_, ResolveConnectionId(connection_id));
}

std::vector<std::string> Settings::ConnectionIds() const {
  std::vector<std::string> ids;
  for (const Table* table : {&string_conex_, &used_database_, &db_owner_}) {
    for (const Entry& entry : *table) {
      bool known = false;
      for (const std::string& id : ids) known = known || SameText(id, entry.id);
      if (!known) ids.push_back(entry.id);
    }
  }
  return ids;
}

void LoadSettings() {
  static std::once_flag loaded;
  // call_once sets the flag only when the lambda returns normally, so after a throw the next
  // caller loads again. Callers arriving during a load wait for it.
  std::call_once(loaded, [] {
    ProcessSettings().Load(platform::registry::DefaultRegistryFile(), DefaultKeyFile());
  });
}

std::string GetConnectString(std::string_view connection_id) {
  return ProcessSettings().ConnectString(connection_id);
}
std::string GetUsedDatabase(std::string_view connection_id) {
  return ProcessSettings().UsedDatabase(connection_id);
}
std::string GetDBOwner() { return ProcessSettings().DBOwner(""); }
std::string GetDBConnType() { return ProcessSettings().DBConnType(); }
std::string GetSetOraSession() { return ProcessSettings().SetOraSession(); }
bool GetPooling() { return ProcessSettings().Pooling(); }
std::int32_t GetMaxPoolSize() { return ProcessSettings().MaxPoolSize(); }
std::int32_t GetMinPoolSize() { return ProcessSettings().MinPoolSize(); }

// The kernel may reuse the id of an ended thread, so a binding must be removed before its thread
// ends, or a later thread would inherit it.
ThreadId CurrentThreadId() { return static_cast<ThreadId>(::gettid()); }

void BindThreadConnectionId(ThreadId thread, std::string_view connection_id) {
  Bindings().Bind(thread, connection_id);
}
void UnbindThreadConnectionId(ThreadId thread) { Bindings().Unbind(thread); }
std::string GetThreadConnectionId(ThreadId thread) { return Bindings().Lookup(thread); }

}  // namespace settings
