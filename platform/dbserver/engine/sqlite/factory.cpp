/*
 * Hands callers a SqliteSession as a plain Session, so they need no SQLite header.
 */
#include "platform/dbserver/engine/sqlite/factory.h"

#include "platform/dbserver/engine/sqlite/backend.h"

namespace platform::dbserver::sqlite {

std::unique_ptr<Session> OpenSqliteSession(std::string_view locator) {
  return std::make_unique<SqliteSession>(locator);
}

}  // namespace platform::dbserver::sqlite
