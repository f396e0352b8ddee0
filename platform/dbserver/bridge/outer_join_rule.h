// The Oracle (+) outer join as ANSI joins.
//
// Product rule: in `a.x = b.x(+)` table b is the optional (null-supplied) side of an outer
// join with a, whatever side of '=' the marked column stands on; every WHERE term that
// marks b's columns belongs to that join's condition, constant filters such as
// `b.c(+) = 'L'` included, while a term on b without (+) filters after the join. All outer
// joins are made before the rest of WHERE applies.
//
// The rule keeps the comma list in its written order and replaces each preserved table by
// the chain "preserved LEFT JOIN optional ON <its terms>" (optional tables of optional
// tables follow in the same chain), so an optional table written first never opens the
// FROM list and every ON refers only to tables already joined. It rejects what the product
// rejects instead of changing the meaning: (+) under OR or with IN (ORA-01719), compared
// with a subquery (ORA-01799), marking two tables in one term (ORA-01468), a table outer
// joined to more than one table (ORA-01417) or in a cycle (ORA-01416), (+) beside ANSI
// joins (ORA-25156), and a table joined to itself.
#pragma once

#include <string_view>

#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

// REQUIRES: the select's names are resolved (Expr::source set).
// THROWS TranslateError for the rejected forms above.
void RewriteOuterJoins(Select& select, std::string_view text);

// True when the expression holds a column marked (+), outside subqueries.
bool HasOuterJoinMark(const Expr& expr);

}  // namespace platform::dbserver::bridge
