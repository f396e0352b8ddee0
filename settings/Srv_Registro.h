// The connection settings of the server family: one key of the settings store, holding the
// connection type, the Oracle session and pooling values, and per connection id the connect
// string (enciphered), the database kind and the owner.
//
// Per-database values carry the connection id as a suffix of their names: a name belongs to
// a prefix ("StringConex", "UsedDatabase", "DBOwner") when the prefix occurs anywhere in it,
// ignoring case, and its id is the name without as many leading characters as the prefix has
// ("StringConex" alone is id "211"; "XStringConex5" is id "x5"). Ids compare ignoring case;
// of several entries for one id the first in the store's order counts. A lookup with an empty
// id uses the id bound to the calling thread; an id without an entry, or with an empty one,
// falls back to the entry of "211".
//
// Settings is the loaded state, built by Load and read-only afterwards, so that any thread
// may read it once loading is done. The process-wide functions below (LoadSettings and the
// Get... functions) work on one Settings that LoadSettings fills once per process.
//
// The thread binding table maps a thread (as decimal text) to the connection id its current
// call asked for; the hosting layer binds and unbinds, the lookups above read it, all under
// one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The key of the server family below HKEY_LOCAL_MACHINE.
inline constexpr char kSettingsKey[] = "Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv";
inline constexpr char kDefaultConnectionId[] = "211";

// The connection settings as one load found them. Owns its tables; after Load returns, any
// thread may read it concurrently (reads take no lock); Load itself needs the object to
// itself.
class Settings {
 public:
  enum class Access {
    kLoader,    // opens the key with creation and writes a missing DBConnType back
    kReadOnly,  // for the administration tool: the store is never written
  };

  // The state of a process whose key could not be opened: empty texts, zero sizes, no ids.
  Settings();

  // Loads the key of `store`, deciphering the connect strings with the key material of
  // `key_file` (read only when a non-empty connect string needs it). When the key cannot be
  // opened, the state is that of Settings() (the defaults are not assigned either).
  // THROWS platform::registry::ERegistryException for an unreadable store or a value of the
  // wrong type (an integer setting stored as text, a per-database value stored as a number);
  // EKeyFileError or ECipherError for a connect string that cannot be deciphered. On failure
  // this object keeps its previous state.
  void Load(const std::filesystem::path& store, const std::filesystem::path& key_file,
            Access access = Access::kLoader);

  // The connect string of the id; with DBConnType "CORELAB" and the id's UsedDatabase
  // exactly "ORACLE", its short form USER ID "/" PASSWORD "@" DATA SOURCE.
  std::string ConnectString(std::string_view connection_id) const;
  std::string UsedDatabase(std::string_view connection_id) const;
  std::string DBOwner(std::string_view connection_id) const;

  const std::string& DBConnType() const { return db_conn_type_; }
  const std::string& SetOraSession() const { return set_ora_session_; }
  // True when the Pooling setting is "1".
  bool Pooling() const { return pooling_ == "1"; }
  std::int32_t MaxPoolSize() const { return max_pool_size_; }
  std::int32_t MinPoolSize() const { return min_pool_size_; }

  // The distinct ids of the three tables (ignoring case), first spelling and first
  // appearance kept, connect strings' ids first.
  std::vector<std::string> ConnectionIds() const;

 private:
  struct Entry {
    std::string id;
    std::string value;
  };
  using Table = std::vector<Entry>;

  static std::string Lookup(const Table& table, std::string_view resolved_id);

  std::string db_conn_type_;
  std::string set_ora_session_;
  std::string pooling_;
  std::int32_t max_pool_size_ = 0;
  std::int32_t min_pool_size_ = 0;
  Table string_conex_;
  Table used_database_;
  Table db_owner_;
};

// Loads the process-wide settings from the store ($GRADE_REGISTRY) and the key file
// ($GRADE_KEYFILE), the first time it is called; later calls do nothing. THROWS what
// Settings::Load throws; a failed load may be tried again.
void LoadSettings();

// The process-wide settings. REQUIRES: LoadSettings has returned (before, they answer as a
// store without the key would). Any thread may call them afterwards.
std::string GetConnectString(std::string_view connection_id);
std::string GetUsedDatabase(std::string_view connection_id);
std::string GetDBOwner();  // for the calling thread's id
std::string GetDBConnType();
std::string GetSetOraSession();
bool GetPooling();
std::int32_t GetMaxPoolSize();
std::int32_t GetMinPoolSize();

// Thread binding. Thread identifiers are the kernel's thread ids.
using ThreadId = std::uint64_t;
ThreadId CurrentThreadId();
// Binds the thread to the id for the call it starts. A call started while another is running
// on the same thread binds on top of it: the latest binding counts until it is removed.
void BindThreadConnectionId(ThreadId thread, std::string_view connection_id);
// Removes the thread's latest binding; a thread without one is ignored.
void UnbindThreadConnectionId(ThreadId thread);
// The id of the thread's latest binding, or empty text when it has none.
std::string GetThreadConnectionId(ThreadId thread);

}  // namespace settings
