/*
 * Chooses the engine from the locator's prefix and leaves the opening to that engine's factory; it
 * also turns error kinds into short names.
 */
#include "platform/dbserver/engine/engine.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/postgresql/factory.h"
#include "platform/dbserver/engine/sqlite/factory.h"

namespace platform::dbserver {

EngineKind LocatorEngine(std::string_view locator) {
  const std::string head = base::LowerCase(locator.substr(0, 13));
  return head.starts_with("postgresql://") || head.starts_with("postgres://")
             ? EngineKind::kPostgreSql
             : EngineKind::kSqlite;
}

std::unique_ptr<Session> OpenSession(std::string_view locator, const Login& login) {
  // Checked first because LocatorEngine would class an empty locator as SQLite.
  if (locator.empty()) throw base::EDatabaseError("No database locator given");
  switch (LocatorEngine(locator)) {
    case EngineKind::kPostgreSql:
      return postgresql::OpenPostgreSqlSession(locator, login);
    case EngineKind::kSqlite:
      // SQLite is opened after the switch, so the function returns a session for either kind; the
      // login is not passed on.
      break;
  }
  return sqlite::OpenSqliteSession(locator);
}

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kOther:
      return "other";
    case ErrorKind::kUniqueViolation:
      return "unique";
    case ErrorKind::kNotNullViolation:
      return "not null";
    case ErrorKind::kForeignKeyMissingParent:
      return "foreign key, missing parent";
    case ErrorKind::kForeignKeyExistingChild:
      return "foreign key, existing child";
    case ErrorKind::kCheckViolation:
      return "check";
  }
  // Reached only by a value outside the enumerators listed above.
  return "?";
}

}  // namespace platform::dbserver
