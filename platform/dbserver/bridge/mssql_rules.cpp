// The value semantics of SQL Server (2000) statements, each as a small named rule.
#include <string>

#include "platform/base/text.h"
#include "platform/dbserver/bridge/dialect_rules.h"
#include "platform/dbserver/bridge/expr_builder.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

bool IsTextual(const Expr& e) { return e.type == ValueType::kText; }
bool IsNullLiteral(const Expr& e) { return e.kind == ExprKind::kNull; }

class MsSqlRules : public DialectRules {
 public:
  explicit MsSqlRules(std::string_view text) : text_(text) {}

  // Product rule: '' is an ordinary value, distinct from NULL.
  ExprPtr Literal(ExprPtr literal) const override { return literal; }

  ExprPtr PseudoColumn(const Expr& column) const override {
    const std::string name = base::UpperCase(column.name);
    for (const char* unsupported :
         {"CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER", "USER"}) {
      if (name == unsupported) Fail(name + " is not supported", column.offset);
    }
    return nullptr;
  }

  ExprPtr Concatenation(std::vector<ExprPtr> operands, std::size_t offset) const override {
    (void)operands;
    Fail("'||' is not SQL Server syntax", offset);
  }

  // Product rule: '+' joins two texts and adds two numbers, decided by the operands' types
  // (from the catalog, literals and functions; a parameter's type is the caller's binding,
  // unknown here). A text joined with NULL is NULL (CONCAT_NULL_YIELDS_NULL, as the
  // drivers set it). A text beside a number would be converted to a number by the
  // product; that and operands of unknown type are rejected rather than guessed.
  ExprPtr Arithmetic(ExprPtr binary) const override {
    const Expr& left = *binary->args[0];
    const Expr& right = *binary->args[1];
    for (const Expr* operand : {&left, &right}) {
      if (operand->type == ValueType::kDateTime) {
        Fail("'" + binary->name + "' of a date is not supported", operand->offset);
      }
    }
    const bool text = (IsTextual(left) || IsNullLiteral(left)) &&
                      (IsTextual(right) || IsNullLiteral(right)) &&
                      !(IsNullLiteral(left) && IsNullLiteral(right));
    if (binary->name == "+" && text) return Join(std::move(binary));
    for (const Expr* operand : {&left, &right}) {
      if (operand->type == ValueType::kUnknown && !IsNullLiteral(*operand) && binary->name == "+") {
        Fail(
            "cannot tell whether '+' adds numbers or joins texts: the type of its operand is not "
            "known",
            operand->offset);
      }
    }
    if (IsTextual(left) || IsTextual(right)) {
      if (binary->name != "+") {
        Fail("'" + binary->name + "' of a text is not supported", binary->offset);
      }
      Fail("'+' of a text and a number is not supported", binary->offset);
    }
    binary->type = ValueType::kNumber;
    return binary;
  }

  ExprPtr Function(ExprPtr call) const override {
    const std::string& name = call->name;
    if (call->kind == ExprKind::kSystemVariable) {
      // @@SPID: the server process id of the connection.
      if (base::SameText(name, "SPID"))
        return SessionCall(SessionFunction::kMssSpid, ValueType::kNumber, call->offset);
      Fail("@@" + name + " is not supported", call->offset);
    }
    if (name == "ISNULL") return IsNull(std::move(call));
    if (name == "CHARINDEX") return CharIndex(std::move(call));
    if (name == "SUBSTRING") return Substring(std::move(call));
    if (name == "CONVERT") return Convert(std::move(call));
    if (name == "GETDATE") {
      // GETDATE(): the server's local date and time.
      Arity(*call, 0, 0);
      return SessionCall(SessionFunction::kMssGetDate, ValueType::kDateTime, call->offset);
    }
    if (name == "UPPER" || name == "LOWER") {
      Arity(*call, 1, 1);
      return Call(name, std::move(call->args), ValueType::kText, call->offset);
    }
    if (name == "REPLACE") {
      // REPLACE(s, search, replacement): null with any null argument, as in the engines.
      Arity(*call, 3, 3);
      return Call(name, std::move(call->args), ValueType::kText, call->offset);
    }
    if (name == "SUM" || name == "COUNT" || name == "MIN" || name == "MAX" || name == "AVG") {
      return AggregateCall(std::move(call), text_);
    }
    Fail("the function " + name + " is not supported", call->offset);
  }

  // Product rule: nulls are the lowest values: first ascending, last descending.
  bool NullsFirst(bool descending) const override { return !descending; }

  SessionFunction TooManyRows() const override { return SessionFunction::kMssTooManyRows; }

  std::string ColumnName(std::string_view written) const override { return std::string(written); }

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

  ExprPtr Join(ExprPtr binary) const {
    ExprPtr concat = MakeExpr(ExprKind::kConcat, binary->offset);
    concat->type = ValueType::kText;
    for (ExprPtr& operand : binary->args) {
      if (operand->kind == ExprKind::kConcat) {
        for (ExprPtr& inner : operand->args) concat->args.push_back(std::move(inner));
      } else {
        concat->args.push_back(std::move(operand));
      }
    }
    return concat;
  }

  // ISNULL(check, replacement): replacement when check is null. (The product also converts
  // the replacement to the type of check, truncating texts to its length; the engines keep
  // the replacement as it is.)
  ExprPtr IsNull(ExprPtr call) const {
    Arity(*call, 2, 2);
    const ValueType type =
        call->args[0]->type != ValueType::kUnknown ? call->args[0]->type : call->args[1]->type;
    return Call("COALESCE", std::move(call->args), type, call->offset);
  }

  // CHARINDEX(needle, haystack): the needle comes first; 1-based, 0 when absent, null with
  // a null argument, and 0 for an empty needle (where the engines answer 1).
  ExprPtr CharIndex(ExprPtr call) const {
    Arity(*call, 2, 2);
    const std::size_t at = call->offset;
    ExprPtr needle = std::move(call->args[0]);
    ExprPtr haystack = std::move(call->args[1]);
    ExprPtr empty_test = BinaryOp("=", CloneOperand(*needle, "CHARINDEX", text_),
                                  TextLiteral("", at), ValueType::kUnknown);
    std::vector<ExprPtr> position_args;
    position_args.push_back(std::move(haystack));
    position_args.push_back(std::move(needle));
    std::vector<ExprPtr> parts;
    parts.push_back(std::move(empty_test));
    parts.push_back(NumberLiteral("0", at));
    parts.push_back(Call("POSITION", std::move(position_args), ValueType::kNumber, at));
    return CaseOf(std::move(parts), ValueType::kNumber, at);
  }

  // SUBSTRING(s, start, length): the characters at positions start .. start + length - 1
  // that exist (a start below 1 shortens the result); the SQL standard's substring.
  ExprPtr Substring(ExprPtr call) const {
    Arity(*call, 3, 3);
    const Expr& length = *call->args[2];
    if (length.kind == ExprKind::kUnary && length.name == "-") {
      Fail("SUBSTRING with a negative length is not valid", length.offset);
    }
    return Call("SUBSTRING_SQL", std::move(call->args), ValueType::kText, call->offset);
  }

  // CONVERT(DOUBLE PRECISION | FLOAT, value): a 64-bit floating-point number.
  ExprPtr Convert(ExprPtr call) const {
    Arity(*call, 1, 1);
    if (call->value != "DOUBLE PRECISION" && call->value != "FLOAT" && call->value != "FLOAT(53)") {
      Fail("CONVERT to " + call->value + " is not supported", call->offset);
    }
    ExprPtr cast = MakeExpr(ExprKind::kCastDouble, call->offset);
    cast->type = ValueType::kNumber;
    cast->args.push_back(std::move(call->args[0]));
    return cast;
  }

  std::string_view text_;
};

}  // namespace

std::unique_ptr<DialectRules> MakeMsSqlRules(std::string_view text) {
  return std::make_unique<MsSqlRules>(text);
}

}  // namespace platform::dbserver::bridge
