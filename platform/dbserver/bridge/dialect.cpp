/*
 * Gives the display names of dialects and engines as string literals, which callers must not free.
 */
#include "platform/dbserver/bridge/dialect.h"

namespace platform::dbserver::bridge {

const char* DialectName(Dialect dialect) {
  return dialect == Dialect::kOracle ? "Oracle" : "SQL Server";
}

const char* EngineName(Engine engine) {
  return engine == Engine::kSqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace platform::dbserver::bridge
