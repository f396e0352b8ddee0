// The two product dialects the statements are written in and the two engines they run on.
#pragma once

#include <cstdint>

namespace platform::dbserver::bridge {

enum class Dialect : std::uint8_t { kOracle, kMsSql };
enum class Engine : std::uint8_t { kSqlite, kPostgres };

// "Oracle" / "SQL Server", "SQLite" / "PostgreSQL": for messages.
const char* DialectName(Dialect dialect);
const char* EngineName(Engine engine);

}  // namespace platform::dbserver::bridge
