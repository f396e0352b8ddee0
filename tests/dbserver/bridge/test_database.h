// TestDatabase: one engine with the fixture schema and the session functions, for running
// translated texts and reading their rows back as text. The same tests run over every
// engine through it. One per test; not thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbserver/bridge/dialect.h"

namespace platform::dbserver::bridge::testing {

using Cell = std::optional<std::string>;  // nullopt is NULL
using Row = std::vector<Cell>;

// The session values the fixture's session functions return.
inline constexpr const char* kFixtureSessionId =
    "77";                                          // USERENV('SESSIONID'), also V$SESSION.AUDSID
inline constexpr const char* kFixtureSid = "12";   // V$SESSION.SID
inline constexpr const char* kFixtureSpid = "55";  // @@SPID

class TestDatabase {
 public:
  virtual ~TestDatabase() = default;
  virtual Engine engine() const = 0;
  // Runs engine text without parameters. THROWS std::runtime_error with the engine message.
  virtual void Execute(const std::string& sql) = 0;
  // Runs engine text with parameters bound as text by number (params[0] is placeholder 1)
  // and returns its rows; numbers come back in their shortest exact form ("700", "0.5").
  // THROWS std::runtime_error with the engine message.
  virtual std::vector<Row> Query(const std::string& sql, const std::vector<Cell>& params) = 0;
};

// An in-memory SQLite database with the fixture schema.
std::unique_ptr<TestDatabase> OpenSqliteFixture();

// A fresh database of a throwaway PostgreSQL cluster (started once per test process, on a
// free loopback port, under an ICU collation so that a missing COLLATE "C" shows). Null when
// no cluster can run here; `why` then says why.
std::unique_ptr<TestDatabase> OpenPostgresFixture(std::string* why);

}  // namespace platform::dbserver::bridge::testing
