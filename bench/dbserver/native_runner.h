// The vehicle list's engine text run straight through the engine's own client library
// (libsqlite3, libpq), with none of the server's layers: the yardstick the stand-in's
// overhead is measured against. Each runner prepares its text once and reads every value
// of every row on each run, as a client of the library would.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A parameter value as the engine reads it from text (null when absent); dates in the
// engines' text form "YYYY-MM-DD HH:MM:SS.mmm".
using NativeValue = std::optional<std::string>;

class NativeRunner {
 public:
  virtual ~NativeRunner() = default;
  // Runs the statement with values[k - 1] for parameter k; returns the number of rows.
  // THROWS std::runtime_error with the engine's message.
  virtual std::size_t Run(const std::vector<NativeValue>& values) = 0;
  // The engine's plan of the statement for these values, one line a step.
  virtual std::vector<std::string> Plan(const std::vector<NativeValue>& values) = 0;
};

// REQUIRES: `sql` uses ?1, ?2, ... (SQLite) or $1, $2, ... (PostgreSQL) placeholders.
std::unique_ptr<NativeRunner> OpenNativeSqlite(const std::string& path, const std::string& sql);
std::unique_ptr<NativeRunner> OpenNativePostgres(const std::string& uri, const std::string& sql);

}  // namespace bench
