/*
 * Builds the expression nodes that the SQL Server and Oracle rules return in place of a product's
 * own syntax. The constructors take over their operands and set the node's type, which other rules
 * then read to choose or reject a translation. AggregateCall and CloneOperand also check their
 * input and throw TranslateError with the position of the offending node.
 */
#include "platform/dbserver/bridge/expr_builder.h"

#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {

ExprPtr TextLiteral(std::string value, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kString, offset);
  expr->value = std::move(value);
  expr->type = ValueType::kText;
  return expr;
}

ExprPtr NumberLiteral(std::string value, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kNumber, offset);
  expr->value = std::move(value);
  expr->type = ValueType::kNumber;
  return expr;
}

// The type matters even for a null: Oracle's '' becomes a null of type kText and so still passes
// as a text operand.
ExprPtr NullLiteral(ValueType type, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kNull, offset);
  expr->type = type;
  return expr;
}

ExprPtr Call(std::string name, std::vector<ExprPtr> args, ValueType type, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kCall, offset);
  expr->name = std::move(name);
  expr->args = std::move(args);
  expr->type = type;
  return expr;
}

ExprPtr BinaryOp(std::string op, ExprPtr left, ExprPtr right, ValueType type) {
  // The node takes its position from the left operand, so the offset must be read before left is
  // moved away; left must not be null.
  ExprPtr expr = MakeExpr(ExprKind::kBinary, left->offset);
  expr->name = std::move(op);
  expr->args.push_back(std::move(left));
  expr->args.push_back(std::move(right));
  expr->type = type;
  return expr;
}

ExprPtr CaseOf(std::vector<ExprPtr> parts, ValueType type, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kCase, offset);
  expr->args = std::move(parts);
  expr->type = type;
  return expr;
}

ExprPtr SessionCall(SessionFunction function, ValueType type, std::size_t offset) {
  ExprPtr expr = MakeExpr(ExprKind::kSessionCall, offset);
  expr->session = function;
  expr->type = type;
  return expr;
}

ExprPtr AggregateCall(ExprPtr call, std::string_view text) {
  if (call->args.size() != 1) {
    throw TranslateError(call->name + " takes one argument", text, call->offset);
  }
  if (call->args[0]->kind == ExprKind::kStar && call->name != "COUNT") {
    throw TranslateError(call->name + "(*) is not valid", text, call->offset);
  }
  ValueType type = ValueType::kNumber;
  // MIN and MAX return one of their inputs, so MIN of a text is a text; the other aggregates give
  // numbers.
  if (call->name == "MIN" || call->name == "MAX") type = call->args[0]->type;
  ExprPtr result = Call(call->name, std::move(call->args), type, call->offset);
  // Without this COUNT(DISTINCT x) would turn into COUNT(x).
  result->distinct = call->distinct;
  return result;
}

ExprPtr CloneOperand(const Expr& expr, std::string_view construct, std::string_view text) {
  // The recursion below repeats this test, so a subquery nested deep in an argument is rejected
  // too.
  if (expr.subquery) {
    throw TranslateError(
        std::string(construct) + " with a subquery as this argument is not supported", text,
        expr.offset);
  }
  // Fields are copied one by one: a member added to Expr must be added here too, or clones lose
  // it.
  auto copy = std::make_unique<Expr>();
  copy->kind = expr.kind;
  copy->offset = expr.offset;
  copy->name = expr.name;
  copy->qualifier = expr.qualifier;
  copy->value = expr.value;
  copy->outer_join_mark = expr.outer_join_mark;
  copy->negated = expr.negated;
  copy->distinct = expr.distinct;
  copy->type = expr.type;
  copy->source = expr.source;
  copy->session = expr.session;
  for (const ExprPtr& arg : expr.args) copy->args.push_back(CloneOperand(*arg, construct, text));
  return copy;
}

bool IsNonEmptyTextLiteral(const Expr& expr) {
  return expr.kind == ExprKind::kString && !expr.value.empty();
}

}  // namespace platform::dbserver::bridge
