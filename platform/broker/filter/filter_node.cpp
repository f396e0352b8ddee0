/*
 * Evaluates a compiled filter against one record. The Make functions at the end build nodes of
 * classes private to this file, and each node owns its operands, so a filter is a tree made from
 * the leaves up. Eval passes the record down to the leaves, and Values come back up, with null
 * also standing for an unknown condition. Nodes test operands for null but take their kinds for
 * granted, so the kinds must be settled before a node is made. Eval changes no member, so a tree
 * keeps no state between records.
 */
#include "platform/broker/filter/filter_node.h"

#include <algorithm>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/filter/like_pattern.h"
#include "platform/broker/filter/text_order.h"

namespace platform::broker {
namespace {

// Gives 0 for an empty list, so a call without arguments has depth 1, like a constant.
int DepthOf(const std::vector<NodePtr>& nodes) {
  int depth = 0;
  for (const NodePtr& n : nodes) depth = std::max(depth, n->Depth());
  return depth;
}

// Null stays null; Booleans are conditions, so they are returned as they are.
Value Negated(Value v) {
  if (const bool* b = std::get_if<bool>(&v)) return !*b;
  return v;
}

// Compares two non-null values of the same alternative.
int CompareValues(const Value& a, const Value& b, bool case_insensitive) {
  // The alternative of a decides how b is read, and std::get throws if b holds another one.
  // Numbers and date-times share the double branch, which lets a date-time compare with a count of
  // days.
  if (const auto* s = std::get_if<std::string>(&a)) {
    return CompareText(*s, std::get<std::string>(b), case_insensitive);
  }
  if (const auto* d = std::get_if<double>(&a)) {
    const double e = std::get<double>(b);
    return *d < e ? -1 : (e < *d ? 1 : 0);
  }
  // Orders false before true: false against true gives 0 - 1 = -1.
  return static_cast<int>(std::get<bool>(a)) - static_cast<int>(std::get<bool>(b));
}

// A leaf that ignores the record. Its kind is passed in because the value alone cannot tell it: a
// double may be a number or a date-time.
class Constant final : public Node {
 public:
  Constant(Value value, ExprKind kind) : Node(kind, 1), value_(std::move(value)) {}
  Value Eval(const RecordAccessor&) const override { return value_; }

 private:
  Value value_;
};

ExprKind KindOfField(FieldValueKind kind) {
  switch (kind) {
    case FieldValueKind::kText:
      return ExprKind::kText;
    case FieldValueKind::kNumber:
      return ExprKind::kNumber;
    case FieldValueKind::kDateTime:
      return ExprKind::kDateTime;
    case FieldValueKind::kBoolean:
      return ExprKind::kBoolean;
    case FieldValueKind::kOther:
      return ExprKind::kOther;
  }
  // Reached only by a value outside the listed kinds.
  return ExprKind::kOther;
}

// The leaf that reads the record. It fetches the field by index at each Eval and turns it into the
// alternative that its ExprKind promises to the nodes above.
class FieldRef final : public Node {
 public:
  explicit FieldRef(const FieldInfo& field) : Node(KindOfField(field.kind), 1), field_(field) {}
  Value Eval(const RecordAccessor& record) const override {
    const base::Variant v = record.FieldValue(field_.index);
    // Must come before the conversions, so that a null field stays null whatever its kind.
    if (v.IsClear()) return {};
    switch (field_.kind) {
      case FieldValueKind::kText:
        return v.AsString();
      case FieldValueKind::kNumber:
        return v.AsFloat();
      case FieldValueKind::kDateTime:
        return v.AsDateTime();
      case FieldValueKind::kBoolean:
        return v.AsBoolean();
      case FieldValueKind::kOther:
        break;
    }
    return true;  // only ever tested for null
  }

 private:
  FieldInfo field_;
};

class Not final : public Node {
 public:
  // The base class is initialised before the members, so operand->Depth() is read while operand
  // still owns its node. The other constructors with operands rely on the same order.
  explicit Not(NodePtr operand)
      : Node(ExprKind::kBoolean, operand->Depth() + 1), operand_(std::move(operand)) {}
  Value Eval(const RecordAccessor& record) const override {
    return Negated(operand_->Eval(record));
  }

 private:
  NodePtr operand_;
};

class Negate final : public Node {
 public:
  explicit Negate(NodePtr operand)
      : Node(ExprKind::kNumber, operand->Depth() + 1), operand_(std::move(operand)) {}
  Value Eval(const RecordAccessor& record) const override {
    Value v = operand_->Eval(record);
    if (const double* d = std::get_if<double>(&v)) return -*d;
    // Reached with a null operand, which stays null.
    return v;
  }

 private:
  NodePtr operand_;
};

// AND or OR over a list of operands, under three-valued logic. Operands run in list order and the
// first decisive one ends the loop, so with Qty 0 'Qty <> 0 AND 10 / Qty > 2' is false before the
// division can throw.
class Logical final : public Node {
 public:
  Logical(LogicalOp op, std::vector<NodePtr> operands)
      : Node(ExprKind::kBoolean, DepthOf(operands) + 1), op_(op), operands_(std::move(operands)) {}
  Value Eval(const RecordAccessor& record) const override {
    // The deciding value: false for AND, true for OR.
    const bool decisive = op_ == LogicalOp::kOr;
    bool unknown = false;
    for (const NodePtr& operand : operands_) {
      const Value v = operand->Eval(record);
      if (const bool* b = std::get_if<bool>(&v)) {
        if (*b == decisive) return decisive;
      } else {
        // An unknown operand does not end the loop, because a later one can still decide: null AND
        // false is false.
        unknown = true;
      }
    }
    // No operand was decisive here. AND over true and null is unknown, while AND over true and
    // true gives !decisive, which is true.
    if (unknown) return {};
    return !decisive;
  }

 private:
  LogicalOp op_;
  std::vector<NodePtr> operands_;
};

class Arithmetic final : public Node {
 public:
  // The caller states the result kind, since a double does not show whether a sum is a number or a
  // date-time.
  Arithmetic(ArithmeticOp op, ExprKind result, NodePtr left, NodePtr right)
      : Node(result, std::max(left->Depth(), right->Depth()) + 1),
        op_(op),
        left_(std::move(left)),
        right_(std::move(right)) {}
  Value Eval(const RecordAccessor& record) const override {
    Value a = left_->Eval(record);
    // A null left operand ends the evaluation before the right one runs, so a division by zero on
    // the right does not throw then.
    if (IsNullValue(a)) return {};
    Value b = right_->Eval(record);
    if (IsNullValue(b)) return {};
    // Texts are joined whatever op_ says, so text operands may come only with kAdd.
    if (auto* s = std::get_if<std::string>(&a)) return *s + std::get<std::string>(b);
    const double x = std::get<double>(a), y = std::get<double>(b);
    switch (op_) {
      case ArithmeticOp::kAdd:
        // Date-times count in days, so adding 1 to 46000.5 gives 46001.5, noon of the next day.
        return x + y;
      case ArithmeticOp::kSubtract:
        return x - y;
      case ArithmeticOp::kMultiply:
        return x * y;
      case ArithmeticOp::kDivide:
        // Without this test the division would give an infinity or NaN, which would go on into
        // comparisons. A null dividend has already returned null, even over zero.
        if (y == 0) throw base::EMathError("Division by zero in filter expression");
        return x / y;
    }
    return {};
  }

 private:
  ArithmeticOp op_;
  NodePtr left_, right_;
};

class Comparison final : public Node {
 public:
  Comparison(CompareOp op, NodePtr left, NodePtr right, bool case_insensitive)
      : Node(ExprKind::kBoolean, std::max(left->Depth(), right->Depth()) + 1),
        op_(op),
        case_insensitive_(case_insensitive),
        left_(std::move(left)),
        right_(std::move(right)) {}
  Value Eval(const RecordAccessor& record) const override {
    const Value a = left_->Eval(record);
    if (IsNullValue(a)) return {};
    const Value b = right_->Eval(record);
    if (IsNullValue(b)) return {};
    // Only the sign of c matters below. For 3 against 5 it is -1, so <, <= and <> hold and the
    // other three operators do not.
    const int c = CompareValues(a, b, case_insensitive_);
    switch (op_) {
      case CompareOp::kEqual:
        return c == 0;
      case CompareOp::kNotEqual:
        return c != 0;
      case CompareOp::kLess:
        return c < 0;
      case CompareOp::kGreater:
        return c > 0;
      case CompareOp::kLessEqual:
        return c <= 0;
      case CompareOp::kGreaterEqual:
        return c >= 0;
    }
    return {};
  }

 private:
  CompareOp op_;
  bool case_insensitive_;
  NodePtr left_, right_;
};

// Tests whether a text begins with a fixed prefix. With case_insensitive the prefix is upper-cased
// once in the constructor, and each text in Eval by the same function, so the two stay comparable.
class PrefixMatch final : public Node {
 public:
  PrefixMatch(NodePtr text, std::string prefix, bool negated, bool case_insensitive)
      : Node(ExprKind::kBoolean, text->Depth() + 1),
        text_(std::move(text)),
        prefix_(case_insensitive ? base::AnsiUpperCase(prefix) : std::move(prefix)),
        negated_(negated),
        case_insensitive_(case_insensitive) {}
  Value Eval(const RecordAccessor& record) const override {
    const Value v = text_->Eval(record);
    if (IsNullValue(v)) return {};
    const std::string& s = std::get<std::string>(v);
    const bool match =
        case_insensitive_ ? base::AnsiUpperCase(s).starts_with(prefix_) : s.starts_with(prefix_);
    // The inequality flips the match when negated_ is set. An empty prefix matches every text that
    // is not null, so the negated form then rejects them all.
    return match != negated_;
  }

 private:
  NodePtr text_;
  std::string prefix_;
  bool negated_;
  bool case_insensitive_;
};

// Turns null into a plain true or false, so its own result is not unknown. A null operand gives
// true, or false when negated_ is set.
class IsNull final : public Node {
 public:
  IsNull(NodePtr operand, bool negated)
      : Node(ExprKind::kBoolean, operand->Depth() + 1),
        operand_(std::move(operand)),
        negated_(negated) {}
  Value Eval(const RecordAccessor& record) const override {
    return IsNullValue(operand_->Eval(record)) != negated_;
  }

 private:
  NodePtr operand_;
  bool negated_;
};

class Like final : public Node {
 public:
  Like(NodePtr text, NodePtr pattern, bool negated, bool case_insensitive)
      : Node(ExprKind::kBoolean, std::max(text->Depth(), pattern->Depth()) + 1),
        text_(std::move(text)),
        pattern_(std::move(pattern)),
        negated_(negated),
        case_insensitive_(case_insensitive) {}
  Value Eval(const RecordAccessor& record) const override {
    const Value t = text_->Eval(record);
    if (IsNullValue(t)) return {};
    // The pattern is an operand like the text and is evaluated for each record, so it may depend
    // on fields.
    const Value p = pattern_->Eval(record);
    if (IsNullValue(p)) return {};
    const std::string& text = std::get<std::string>(t);
    const std::string& pattern = std::get<std::string>(p);
    // Text and pattern must be upper-cased together, as LikeMatch is not told about case.
    const bool match = case_insensitive_
                           ? LikeMatch(base::AnsiUpperCase(text), base::AnsiUpperCase(pattern))
                           : LikeMatch(text, pattern);
    return match != negated_;
  }

 private:
  NodePtr text_, pattern_;
  bool negated_;
  bool case_insensitive_;
};

// Compares one operand with the items in turn and stops at the first equal one, so the items after
// a hit are not evaluated.
class In final : public Node {
 public:
  In(NodePtr operand, std::vector<NodePtr> items, bool negated, bool case_insensitive)
      : Node(ExprKind::kBoolean, std::max(operand->Depth(), DepthOf(items)) + 1),
        operand_(std::move(operand)),
        items_(std::move(items)),
        negated_(negated),
        case_insensitive_(case_insensitive) {}
  Value Eval(const RecordAccessor& record) const override {
    const Value v = operand_->Eval(record);
    if (IsNullValue(v)) return {};
    // As for "v = i1 OR v = i2 ...": a null item leaves a miss unknown.
    bool unknown = false;
    for (const NodePtr& item : items_) {
      const Value i = item->Eval(record);
      if (IsNullValue(i)) {
        unknown = true;
      } else if (CompareValues(v, i, case_insensitive_) == 0) {
        return !negated_;
      }
    }
    // 5 IN (1, NULL) and 5 NOT IN (1, NULL) are both unknown, while 5 IN (NULL, 5) is true,
    // because the null item does not end the loop.
    if (unknown) return {};
    // A miss without null items: false for IN, true for NOT IN.
    return negated_;
  }

 private:
  NodePtr operand_;
  std::vector<NodePtr> items_;
  bool negated_;
  bool case_insensitive_;
};

// Evaluates the arguments in order and hands them to the function body. The vector is local to
// each Eval, so threads that share the tree do not share arguments.
class Call final : public Node {
 public:
  Call(FunctionBody body, ExprKind result, std::vector<NodePtr> args)
      : Node(result, DepthOf(args) + 1), body_(body), args_(std::move(args)) {}
  Value Eval(const RecordAccessor& record) const override {
    std::vector<Value> values;
    values.reserve(args_.size());
    for (const NodePtr& arg : args_) {
      values.push_back(arg->Eval(record));
      // Ends at the first null argument. The function bodies read their arguments without a null
      // test and depend on this.
      if (IsNullValue(values.back())) return {};
    }
    return body_(values);
  }

 private:
  FunctionBody body_;
  std::vector<NodePtr> args_;
};

}  // namespace

const char* ExprKindName(ExprKind kind) {
  switch (kind) {
    case ExprKind::kNull:
      return "Null";
    case ExprKind::kBoolean:
      return "Boolean";
    case ExprKind::kNumber:
      return "Number";
    case ExprKind::kDateTime:
      return "DateTime";
    case ExprKind::kText:
      return "Text";
    case ExprKind::kOther:
      return "Binary";
  }
  return "Unknown";
}

// The node classes have internal linkage, so other files create them through these functions.
NodePtr MakeConstant(Value value, ExprKind kind) {
  return std::make_unique<Constant>(std::move(value), kind);
}
NodePtr MakeFieldRef(const FieldInfo& field) { return std::make_unique<FieldRef>(field); }
// Operands passed to this and the functions below must not be null pointers, as the constructors
// call Depth() on them at once.
NodePtr MakeNot(NodePtr operand) { return std::make_unique<Not>(std::move(operand)); }
NodePtr MakeNegate(NodePtr operand) { return std::make_unique<Negate>(std::move(operand)); }
NodePtr MakeLogical(LogicalOp op, std::vector<NodePtr> operands) {
  return std::make_unique<Logical>(op, std::move(operands));
}
NodePtr MakeArithmetic(ArithmeticOp op, ExprKind result, NodePtr left, NodePtr right) {
  return std::make_unique<Arithmetic>(op, result, std::move(left), std::move(right));
}
NodePtr MakeComparison(CompareOp op, NodePtr left, NodePtr right, bool case_insensitive) {
  return std::make_unique<Comparison>(op, std::move(left), std::move(right), case_insensitive);
}
// The prefix is compared literally, so a '*' that marks a partial match must be gone from it
// already.
NodePtr MakePrefixMatch(NodePtr text, std::string prefix, bool negated, bool case_insensitive) {
  return std::make_unique<PrefixMatch>(std::move(text), std::move(prefix), negated,
                                       case_insensitive);
}
NodePtr MakeIsNull(NodePtr operand, bool negated) {
  return std::make_unique<IsNull>(std::move(operand), negated);
}
NodePtr MakeLike(NodePtr text, NodePtr pattern, bool negated, bool case_insensitive) {
  return std::make_unique<Like>(std::move(text), std::move(pattern), negated, case_insensitive);
}
NodePtr MakeIn(NodePtr operand, std::vector<NodePtr> items, bool negated, bool case_insensitive) {
  return std::make_unique<In>(std::move(operand), std::move(items), negated, case_insensitive);
}
// args must agree in number and kinds with what body reads, as the FilterFunction entry states
// them. Neither is tested here.
NodePtr MakeCall(FunctionBody body, ExprKind result, std::vector<NodePtr> args) {
  return std::make_unique<Call>(body, result, std::move(args));
}

}  // namespace platform::broker
