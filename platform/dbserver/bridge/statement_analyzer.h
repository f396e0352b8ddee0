// AnalyzeStatement: the step between parsing and printing. It resolves every column to the
// table or derived table it belongs to, infers value types from the catalog, applies the
// source dialect's rules (dialect_rules.h) and, for Oracle, turns (+) outer joins into
// LEFT JOINs (outer_join_rule.h). The statement is changed in place.
#pragma once

#include <string_view>

#include "platform/dbserver/bridge/catalog.h"
#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

// REQUIRES: `statement` was parsed from `text` in `dialect`.
// THROWS TranslateError for unknown names, ambiguous columns, a construct a rule rejects.
void AnalyzeStatement(Statement& statement, Dialect dialect, const Catalog& catalog,
                      std::string_view text);

}  // namespace platform::dbserver::bridge
