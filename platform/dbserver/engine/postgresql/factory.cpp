/*
 * Hands callers a connected PgSession as a plain Session, so they need neither backend.h nor
 * libpq.
 */
#include "platform/dbserver/engine/postgresql/factory.h"

#include "platform/dbserver/engine/postgresql/backend.h"

namespace platform::dbserver::postgresql {

std::unique_ptr<Session> OpenPostgreSqlSession(std::string_view uri, const Login& login) {
  return std::make_unique<PgSession>(uri, login);
}

}  // namespace platform::dbserver::postgresql
