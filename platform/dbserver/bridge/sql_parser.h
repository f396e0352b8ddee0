// ParseStatement: one statement text of a dialect into its syntax tree. It knows the syntax
// the system's statements use (see sql_ast.h); whatever else it meets is a TranslateError
// that names the construct, never a guess.
#pragma once

#include <string_view>

#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

// THROWS TranslateError for a malformed text or a construct outside the known syntax.
Statement ParseStatement(Dialect dialect, std::string_view text);

}  // namespace platform::dbserver::bridge
