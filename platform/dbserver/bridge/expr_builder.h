// Small constructors for the engine-neutral expressions the dialect rules build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

ExprPtr TextLiteral(std::string value, std::size_t offset);
ExprPtr NumberLiteral(std::string value, std::size_t offset);
ExprPtr NullLiteral(ValueType type, std::size_t offset);
ExprPtr Call(std::string name, std::vector<ExprPtr> args, ValueType type, std::size_t offset);
ExprPtr BinaryOp(std::string op, ExprPtr left, ExprPtr right, ValueType type);
// CASE WHEN w0 THEN t0 ... [ELSE e] END from alternating conditions and results.
ExprPtr CaseOf(std::vector<ExprPtr> parts, ValueType type, std::size_t offset);

ExprPtr SessionCall(SessionFunction function, ValueType type, std::size_t offset);

// SUM, COUNT, MIN, MAX, AVG: the same in both products and engines.
// THROWS TranslateError for a wrong number of arguments or '*' outside COUNT.
ExprPtr AggregateCall(ExprPtr call, std::string_view text);

// A deep copy of an expression without subqueries, for rules that must use an operand
// twice. THROWS TranslateError (naming `construct`) when `expr` holds a subquery.
ExprPtr CloneOperand(const Expr& expr, std::string_view construct, std::string_view text);

bool IsNonEmptyTextLiteral(const Expr& expr);

}  // namespace platform::dbserver::bridge
