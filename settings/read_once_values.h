// The instrumentation values of the settings key, each read from the store at most once per
// process and cached: TunningID (session records), SqlMonitor and SqlMonUser (call
// monitoring) and TmpFileDir (directory of the daily logs).
//
// Each cache starts in its not-yet-read state and is filled on first use; the key is opened
// with creation allowed, as the loader opens it. Any failure (a store that cannot be read, a
// missing integer value, a value of another type) leaves the value in its nothing-found
// state for the rest of the process. A value that happens to equal the not-yet-read marker
// (TunningID 255, SqlMonitor 255, SqlMonUser "LOADREG") keeps the cache unread, so it is read
// again on every use, with the same result.
//
// Thread safety: any thread may call any accessor; caches are filled without a lock. Two
// threads that both find a cache unread both read the store and publish equal results; no
// caller sees a half-filled cache or a nothing-found state that a concurrent read is about
// to replace.
//
// The process-wide caches are those of InstrumentationValues(). A layer that keeps a cache
// of its own (the ADO driver layer reads SqlMonitor into its own) holds its own
// ReadOnceValues.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace settings {

class ReadOnceValues {
 public:
  static constexpr std::int32_t kTunningIDNotRead = 255;
  static constexpr std::int8_t kSqlMonitorNotRead = -1;
  static constexpr char kSqlMonUserNotRead[] = "LOADREG";
  static constexpr std::size_t kSqlMonUserMax = 255;
  static constexpr std::size_t kTmpFileDirMax = 200;

  // Reads from `store` (default: $GRADE_REGISTRY) when a value is first used.
  ReadOnceValues();
  explicit ReadOnceValues(std::filesystem::path store);
  ~ReadOnceValues();
  ReadOnceValues(const ReadOnceValues&) = delete;
  ReadOnceValues& operator=(const ReadOnceValues&) = delete;

  // TunningID as stored; 0 when missing or unreadable. Session records are on when it is 1.
  std::int32_t GetTunningID();
  // The lowest byte of SqlMonitor as a signed number (256 gives 0, 255 gives -1); 0 when
  // missing or unreadable. Monitoring is on when it is greater than 0.
  std::int8_t GetSqlMonitor();
  // SqlMonUser cut to 255 characters; empty when missing, unreadable or the key cannot be
  // opened.
  std::string GetSqlMonUser();
  // The log directory, ending with '/': TmpFileDir as stored (cut to 200 characters) with a
  // missing final '/' added, so "/" when the key exists and TmpFileDir is empty or absent;
  // when the key cannot be opened or TmpFileDir cannot be read, the system's temporary
  // directory ($TMPDIR or /tmp) with a final '/'.
  std::string GetTmpFileDir();

 private:
  // A text cache: null until filled, then an immutable text that lives as long as this.
  using TextCache = std::atomic<const std::string*>;
  static std::string Publish(TextCache& cache, std::string value);

  std::filesystem::path store_;
  std::atomic<std::int32_t> tunning_id_{kTunningIDNotRead};
  std::atomic<std::int8_t> sql_monitor_{kSqlMonitorNotRead};
  TextCache sql_mon_user_{nullptr};
  TextCache tmp_file_dir_{nullptr};
};

// The process-wide caches, reading $GRADE_REGISTRY.
ReadOnceValues& InstrumentationValues();

}  // namespace settings
