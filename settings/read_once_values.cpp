/*
 * Reads four settings on first use and remembers them, without locks. Each accessor looks in its
 * cache, otherwise opens the store through a registry object of its own, settles the value
 * completely and only then publishes it. The integers mark an unread cache with a reserved number,
 * the texts with a null pointer. Exceptions from the store end inside the accessors.
 */
#include "settings/read_once_values.h"

#include <exception>
#include <memory>
#include <utility>

#include "platform/registry/registry.h"
#include "settings/Srv_Registro.h"

namespace settings {
namespace {

using platform::registry::RootKey;
using platform::registry::TRegistry;

// Opens the settings key of `store` as the loader does, with creation allowed. Returns false
// when it cannot be opened; THROWS what the store throws.
bool OpenSettingsKey(TRegistry& registry) {
  registry.SetRootKey(RootKey::kLocalMachine);
  return registry.OpenKey(kSettingsKey, true);
}

// A text value the store lacks reads as empty text.
std::string ReadTextOrEmpty(const TRegistry& registry, const char* name) {
  return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
}

std::string SystemTempDirectory() {
  std::string dir;
  try {
    // Throws, for instance, when the environment names something that is not a directory; "/tmp"
    // then stands in.
    dir = std::filesystem::temp_directory_path().string();
  } catch (const std::exception&) {
    dir = "/tmp";
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir.substr(0, ReadOnceValues::kTmpFileDirMax);
}

}  // namespace

ReadOnceValues::ReadOnceValues() : ReadOnceValues(platform::registry::DefaultRegistryFile()) {}

ReadOnceValues::ReadOnceValues(std::filesystem::path store) : store_(std::move(store)) {}

// No accessor may still be running here, because it could be copying one of these texts. Deleting
// a cache that was never filled does nothing.
ReadOnceValues::~ReadOnceValues() {
  delete sql_mon_user_.load();
  delete tmp_file_dir_.load();
}

std::string ReadOnceValues::Publish(TextCache& cache, std::string value) {
  auto mine = std::make_unique<const std::string>(std::move(value));
  const std::string* expected = nullptr;
  // On success the cache takes over ownership. On failure `expected` receives the pointer already
  // there and `mine` frees its own text. A filled cache is never changed again, so the text can be
  // copied without a lock.
  if (cache.compare_exchange_strong(expected, mine.get(), std::memory_order_acq_rel)) {
    return *mine.release();
  }
  // Another thread published first; its text is the same, keep it.
  return *expected;
}

std::int32_t ReadOnceValues::GetTunningID() {
  const std::int32_t cached = tunning_id_.load(std::memory_order_acquire);
  if (cached != kTunningIDNotRead) return cached;
  // Kept in a local until the read is over: a provisional 0 in the cache would be taken by another
  // thread as the answer.
  std::int32_t value = 0;
  try {
    TRegistry registry(store_);
    if (OpenSettingsKey(registry)) value = registry.ReadInteger("TunningID");
  } catch (const std::exception&) {
    value = 0;
  }
  tunning_id_.store(value, std::memory_order_release);
  return value;
}

std::int8_t ReadOnceValues::GetSqlMonitor() {
  const std::int8_t cached = sql_monitor_.load(std::memory_order_acquire);
  if (cached != kSqlMonitorNotRead) return cached;
  std::int8_t value = 0;
  try {
    TRegistry registry(store_);
    if (OpenSettingsKey(registry)) {
      const auto stored = static_cast<std::uint32_t>(registry.ReadInteger("SqlMonitor"));
      // Only the low byte counts: 257 gives 1, 128 gives -128, and 511 gives -1, which leaves the
      // cache unread.
      value = static_cast<std::int8_t>(static_cast<std::uint8_t>(stored & 0xFF));
    }
  } catch (const std::exception&) {
    value = 0;
  }
  sql_monitor_.store(value, std::memory_order_release);
  return value;
}

std::string ReadOnceValues::GetSqlMonUser() {
  if (const std::string* cached = sql_mon_user_.load(std::memory_order_acquire)) return *cached;
  std::string value;
  try {
    TRegistry registry(store_);
    if (OpenSettingsKey(registry)) {
      value = ReadTextOrEmpty(registry, "SqlMonUser").substr(0, kSqlMonUserMax);
    }
  } catch (const std::exception&) {
    value.clear();
  }
  // The text cache knows only null as unread, so the marker text must be returned without being
  // published.
  if (value == kSqlMonUserNotRead) return value;
  return Publish(sql_mon_user_, std::move(value));
}

std::string ReadOnceValues::GetTmpFileDir() {
  if (const std::string* cached = tmp_file_dir_.load(std::memory_order_acquire)) return *cached;
  std::string dir = SystemTempDirectory();
  try {
    TRegistry registry(store_);
    if (OpenSettingsKey(registry)) {
      // The assignment happens only after a successful read, so a read that throws leaves the
      // temporary directory in place. The cut precedes the slash: a 200-character value without
      // one becomes 201 long.
      dir = ReadTextOrEmpty(registry, "TmpFileDir").substr(0, kTmpFileDirMax);
      if (dir.empty() || dir.back() != '/') dir += '/';
    }
  } catch (const std::exception&) {
    // Keeps the directory as far as it got.
  }
  return Publish(tmp_file_dir_, std::move(dir));
}

ReadOnceValues& InstrumentationValues() {
  // Built on the first call, which also fixes the store path for the rest of the process.
  static ReadOnceValues values;
  return values;
}

}  // namespace settings
