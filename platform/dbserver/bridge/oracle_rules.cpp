// The value semantics of Oracle (8i/9i) statements, each as a small named rule.
#include <string>

#include "platform/base/text.h"
#include "platform/dbserver/bridge/dialect_rules.h"
#include "platform/dbserver/bridge/expr_builder.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

class OracleRules : public DialectRules {
 public:
  explicit OracleRules(std::string_view text) : text_(text) {}

  // Product rule: a character value of length zero is null, so '' is NULL everywhere:
  // in comparisons ('' = '' is not true), in inserts (a null is stored) and in results.
  ExprPtr Literal(ExprPtr literal) const override {
    if (!literal->value.empty()) return literal;
    return NullLiteral(ValueType::kText, literal->offset);
  }

  // Product rule: SYSDATE is the server's local date and time, to the second.
  ExprPtr PseudoColumn(const Expr& column) const override {
    const std::string name = base::UpperCase(column.name);
    if (name == "SYSDATE")
      return SessionCall(SessionFunction::kOraSysdate, ValueType::kDateTime, column.offset);
    for (const char* unsupported : {"ROWNUM", "ROWID", "LEVEL", "USER", "UID", "SYSTIMESTAMP",
                                    "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP"}) {
      if (name == unsupported) Fail(name + " is not supported", column.offset);
    }
    return nullptr;
  }

  // Product rule: '||' treats a null operand as empty text, and a result of length zero
  // is null like any other empty text. So every operand that may be null is read through
  // COALESCE(x, ''), and the whole is NULLIF(.., '') unless a non-empty literal makes the
  // result non-empty anyway. Numbers and dates would be converted with the session's
  // formats, which the bridge does not copy: they are rejected.
  ExprPtr Concatenation(std::vector<ExprPtr> operands, std::size_t offset) const override {
    std::vector<ExprPtr> parts;
    bool never_empty = false;
    for (ExprPtr& operand : operands) {
      if (operand->kind == ExprKind::kNull) continue;
      if (IsNonEmptyTextLiteral(*operand)) {
        never_empty = true;
        parts.push_back(std::move(operand));
        continue;
      }
      CheckTextOperand(*operand, "'||'");
      parts.push_back(std::move(operand));
    }
    if (parts.empty()) return NullLiteral(ValueType::kText, offset);
    if (parts.size() == 1 && !never_empty) return std::move(parts[0]);
    ExprPtr concat = MakeExpr(ExprKind::kConcat, offset);
    concat->type = ValueType::kText;
    for (ExprPtr& part : parts) {
      concat->args.push_back(IsNonEmptyTextLiteral(*part) ? std::move(part)
                                                          : EmptyIfNull(std::move(part)));
    }
    if (never_empty) return concat;
    return NullIfEmpty(std::move(concat));
  }

  // Product rule: arithmetic is on decimal numbers, so '/' never truncates (7 / 2 is 3.5)
  // while both engines divide integers as integers.
  ExprPtr Arithmetic(ExprPtr binary) const override {
    for (const ExprPtr& arg : binary->args) CheckNumberOperand(*arg, binary->name);
    binary->type = ValueType::kNumber;
    if (binary->name == "/") {
      ExprPtr cast = MakeExpr(ExprKind::kCastDouble, binary->args[0]->offset);
      cast->type = ValueType::kNumber;
      cast->args.push_back(std::move(binary->args[0]));
      binary->args[0] = std::move(cast);
    }
    return binary;
  }

  ExprPtr Function(ExprPtr call) const override {
    const std::string& name = call->name;
    if (call->kind == ExprKind::kSystemVariable)
      Fail("@@" + name + " is not supported", call->offset);
    if (name == "NVL") return Nvl(std::move(call));
    if (name == "INSTR") return Instr(std::move(call));
    if (name == "SUBSTR") return Substr(std::move(call));
    if (name == "REPLACE") return Replace(std::move(call));
    if (name == "USERENV") return UserEnv(std::move(call));
    if (name == "UPPER" || name == "LOWER") return TextFunction(std::move(call));
    if (name == "SUM" || name == "COUNT" || name == "MIN" || name == "MAX" || name == "AVG") {
      return AggregateCall(std::move(call), text_);
    }
    Fail("the function " + name + " is not supported", call->offset);
  }

  // Product rule: nulls sort after all values ascending and before them descending.
  bool NullsFirst(bool descending) const override { return descending; }

  SessionFunction TooManyRows() const override { return SessionFunction::kOraTooManyRows; }

  // Unquoted names are upper case in the product's catalog and in result columns.
  std::string ColumnName(std::string_view written) const override {
    return base::UpperCase(written);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw TranslateError(what, text_, offset);
  }

  void Arity(const Expr& call, std::size_t min, std::size_t max) const {
    if (call.args.size() < min || call.args.size() > max) {
      Fail(call.name + " with " + std::to_string(call.args.size()) + " arguments is not supported",
           call.offset);
    }
  }

  void CheckTextOperand(const Expr& operand, const std::string& where) const {
    if (operand.type == ValueType::kText) return;
    if (operand.type == ValueType::kUnknown &&
        (operand.kind == ExprKind::kParameter || operand.kind == ExprKind::kNull)) {
      return;
    }
    if (operand.type == ValueType::kUnknown) {
      Fail(where + " needs the type of its operand, which is not known", operand.offset);
    }
    Fail(where + " of a number or a date is not supported", operand.offset);
  }

  void CheckNumberOperand(const Expr& operand, const std::string& op) const {
    if (operand.type == ValueType::kText || operand.type == ValueType::kDateTime) {
      Fail("'" + op + "' of a text or a date is not supported", operand.offset);
    }
  }

  static ExprPtr EmptyIfNull(ExprPtr operand) {
    const std::size_t offset = operand->offset;
    std::vector<ExprPtr> args;
    args.push_back(std::move(operand));
    args.push_back(TextLiteral("", offset));
    return Call("COALESCE", std::move(args), ValueType::kText, offset);
  }

  static ExprPtr NullIfEmpty(ExprPtr text) {
    const std::size_t offset = text->offset;
    std::vector<ExprPtr> args;
    args.push_back(std::move(text));
    args.push_back(TextLiteral("", offset));
    return Call("NULLIF", std::move(args), ValueType::kText, offset);
  }

  // NVL(e1, e2): e2 when e1 is null.
  ExprPtr Nvl(ExprPtr call) const {
    Arity(*call, 2, 2);
    const ValueType type =
        call->args[0]->type != ValueType::kUnknown ? call->args[0]->type : call->args[1]->type;
    return Call("COALESCE", std::move(call->args), type, call->offset);
  }

  // INSTR(string, substring): 1-based position of the substring (haystack first), 0 when
  // absent, null with a null argument. A start position or occurrence is not supported.
  ExprPtr Instr(ExprPtr call) const {
    Arity(*call, 2, 2);
    for (const ExprPtr& arg : call->args) CheckTextOperand(*arg, "INSTR");
    return Call("POSITION", std::move(call->args), ValueType::kNumber, call->offset);
  }

  // SUBSTR(s, p [, l]): position p counts from 1, 0 counts as 1, a negative p counts back
  // from the end; a start outside the text or a length below 1 gives null, and so does an
  // empty result. Written with the engines' common form, which agrees for p >= 1.
  ExprPtr Substr(ExprPtr call) const {
    Arity(*call, 2, 3);
    CheckTextOperand(*call->args[0], "SUBSTR");
    const std::size_t at = call->offset;
    const Expr& s = *call->args[0];
    const Expr& p = *call->args[1];
    const bool has_length = call->args.size() == 3;
    ExprPtr start;
    const bool positive_literal = p.kind == ExprKind::kNumber &&
                                  p.value.find_first_not_of("0123456789") == std::string::npos &&
                                  std::stod(p.value) > 0;
    if (positive_literal) {
      start = CloneOperand(p, "SUBSTR", text_);
    } else {
      std::vector<ExprPtr> parts;
      parts.push_back(BinaryOp(">", CloneOperand(p, "SUBSTR", text_), NumberLiteral("0", at),
                               ValueType::kUnknown));
      parts.push_back(CloneOperand(p, "SUBSTR", text_));
      parts.push_back(BinaryOp("=", CloneOperand(p, "SUBSTR", text_), NumberLiteral("0", at),
                               ValueType::kUnknown));
      parts.push_back(NumberLiteral("1", at));
      std::vector<ExprPtr> length_args;
      length_args.push_back(CloneOperand(s, "SUBSTR", text_));
      ExprPtr from_end =
          BinaryOp("+", Call("LENGTH", std::move(length_args), ValueType::kNumber, at),
                   CloneOperand(p, "SUBSTR", text_), ValueType::kNumber);
      parts.push_back(
          BinaryOp("+", std::move(from_end), NumberLiteral("1", at), ValueType::kNumber));
      start = CaseOf(std::move(parts), ValueType::kNumber, at);
    }
    std::vector<ExprPtr> sub_args;
    sub_args.push_back(CloneOperand(s, "SUBSTR", text_));
    sub_args.push_back(CloneOperand(*start, "SUBSTR", text_));
    if (has_length) sub_args.push_back(CloneOperand(*call->args[2], "SUBSTR", text_));
    ExprPtr result = NullIfEmpty(Call("SUBSTRING_SQL", std::move(sub_args), ValueType::kText, at));
    std::vector<ExprPtr> guards;
    if (!positive_literal) {
      guards.push_back(
          BinaryOp("<", std::move(start), NumberLiteral("1", at), ValueType::kUnknown));
      guards.push_back(NullLiteral(ValueType::kText, at));
    }
    if (has_length) {
      guards.push_back(
          BinaryOp("<", std::move(call->args[2]), NumberLiteral("1", at), ValueType::kUnknown));
      guards.push_back(NullLiteral(ValueType::kText, at));
    }
    if (guards.empty()) return result;
    guards.push_back(std::move(result));
    return CaseOf(std::move(guards), ValueType::kText, at);
  }

  // REPLACE(s, search [, replacement]): a null search returns s, a null or missing
  // replacement removes the search text, and an empty result is null.
  ExprPtr Replace(ExprPtr call) const {
    Arity(*call, 2, 3);
    CheckTextOperand(*call->args[0], "REPLACE");
    const bool plain = call->args.size() == 3 && IsNonEmptyTextLiteral(*call->args[1]) &&
                       IsNonEmptyTextLiteral(*call->args[2]);
    if (plain) return Call("REPLACE", std::move(call->args), ValueType::kText, call->offset);
    std::vector<ExprPtr> args;
    args.push_back(std::move(call->args[0]));
    args.push_back(EmptyIfNull(std::move(call->args[1])));
    args.push_back(call->args.size() == 3 ? EmptyIfNull(std::move(call->args[2]))
                                          : TextLiteral("", call->offset));
    return NullIfEmpty(Call("REPLACE", std::move(args), ValueType::kText, call->offset));
  }

  // USERENV('SESSIONID'): the auditing session id of the connection.
  ExprPtr UserEnv(ExprPtr call) const {
    Arity(*call, 1, 1);
    const Expr& arg = *call->args[0];
    if (arg.kind != ExprKind::kString || !base::SameText(arg.value, "SESSIONID")) {
      Fail("USERENV is supported only with 'SESSIONID'", call->offset);
    }
    return SessionCall(SessionFunction::kOraSessionId, ValueType::kNumber, call->offset);
  }

  ExprPtr TextFunction(ExprPtr call) const {
    Arity(*call, 1, 1);
    CheckTextOperand(*call->args[0], call->name);
    return Call(call->name, std::move(call->args), ValueType::kText, call->offset);
  }

  std::string_view text_;
};

}  // namespace

std::unique_ptr<DialectRules> MakeOracleRules(std::string_view text) {
  return std::make_unique<OracleRules>(text);
}

}  // namespace platform::dbserver::bridge
