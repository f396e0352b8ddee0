// The SQLite back end's one entry point.
#pragma once

#include <memory>
#include <string_view>

#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::sqlite {

// Opens (creating when missing) the SQLite database at `locator`: a file path, ":memory:" or
// a "file:" URI. THROWS EngineError when it cannot be opened.
std::unique_ptr<Session> OpenSqliteSession(std::string_view locator);

}  // namespace platform::dbserver::sqlite
