// The PostgreSQL back end's one entry point.
#pragma once

#include <memory>
#include <string_view>

#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::postgresql {

// Connects with a libpq connection URI; the login's user and password, when not empty,
// take precedence over the URI's. THROWS EngineError when the server cannot be reached or
// refuses the login.
std::unique_ptr<Session> OpenPostgreSqlSession(std::string_view uri, const Login& login);

}  // namespace platform::dbserver::postgresql
