// The compiled form of a filter: a tree of nodes that evaluate over one record. Internal to
// the filter; the parser builds trees only of operands whose kinds fit (see the parser), so
// the nodes do not check kinds again.
//
// Conditions use three-valued logic: a comparison with a null operand is unknown (null),
// NOT unknown is unknown, AND is false when any operand is false and OR true when any is
// true, unknown otherwise when an operand is unknown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/broker/filter/record_access.h"

namespace platform::broker {

// The static kind of an expression. kNull is the NULL literal alone; date-times are numbers
// of days at run time, told apart from numbers only while compiling.
enum class ExprKind : std::uint8_t { kNull, kBoolean, kNumber, kDateTime, kText, kOther };

// "Text", "Number", ...: how error messages name a kind.
const char* ExprKindName(ExprKind kind);

// A value during evaluation: null (unknown, for conditions), a Boolean, a number or
// date-time, or text.
using Value = std::variant<std::monostate, bool, double, std::string>;

inline bool IsNullValue(const Value& v) { return std::holds_alternative<std::monostate>(v); }

class Node {
 public:
  Node(ExprKind kind, int depth) : kind_(kind), depth_(depth) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Evaluation never changes the node, so one tree may serve several threads at once.
  // THROWS base::EMathError for a division by zero, and the conversion errors of
  // base::Variant when a record holds a value its field's kind cannot read.
  virtual Value Eval(const RecordAccessor& record) const = 0;

  ExprKind Kind() const { return kind_; }
  // Levels of nodes from this one down to its deepest leaf (1 for a leaf).
  int Depth() const { return depth_; }

 private:
  ExprKind kind_;
  int depth_;
};
using NodePtr = std::unique_ptr<const Node>;

enum class LogicalOp : std::uint8_t { kAnd, kOr };
enum class ArithmeticOp : std::uint8_t { kAdd, kSubtract, kMultiply, kDivide };
enum class CompareOp : std::uint8_t {
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual
};

// A function body: takes non-null arguments of the kinds the function declares.
using FunctionBody = Value (*)(const std::vector<Value>& args);

NodePtr MakeConstant(Value value, ExprKind kind);
NodePtr MakeFieldRef(const FieldInfo& field);
NodePtr MakeNot(NodePtr operand);
NodePtr MakeNegate(NodePtr operand);
// REQUIRES: operands is not empty.
NodePtr MakeLogical(LogicalOp op, std::vector<NodePtr> operands);
// '+' of two texts concatenates; otherwise the operands are numbers or date-times.
NodePtr MakeArithmetic(ArithmeticOp op, ExprKind result, NodePtr left, NodePtr right);
// REQUIRES: both operands of the same kind (number and date-time counting as one), or one
// of them null.
NodePtr MakeComparison(CompareOp op, NodePtr left, NodePtr right, bool case_insensitive);
// Whether a text begins (or, negated, does not begin) with prefix.
NodePtr MakePrefixMatch(NodePtr text, std::string prefix, bool negated, bool case_insensitive);
NodePtr MakeIsNull(NodePtr operand, bool negated);
NodePtr MakeLike(NodePtr text, NodePtr pattern, bool negated, bool case_insensitive);
NodePtr MakeIn(NodePtr operand, std::vector<NodePtr> items, bool negated, bool case_insensitive);
// The call is null when any argument is.
NodePtr MakeCall(FunctionBody body, ExprKind result, std::vector<NodePtr> args);

}  // namespace platform::broker
