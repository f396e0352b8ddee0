/*
 * Turns a filter text into a node tree by recursive descent, checking the kinds of operands while
 * it builds. Control goes from conditions down through OR, AND, NOT, predicates, sums, terms and
 * signs to single operands, so what is parsed deeper binds tighter. The parse methods share one
 * current token: each starts on the first token of its construct and leaves the first token beyond
 * it. Results travel upwards as Operand values, which carry the node with the offset and literal
 * text that the enclosing construct needs for its checks. Errors leave as EFilterError with the
 * offset they concern.
 */
#include "platform/broker/filter/filter_parser.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/filter/filter_functions.h"
#include "platform/broker/filter/filter_lexer.h"

namespace platform::broker {
namespace {

constexpr std::string_view kReservedWords[] = {"AND",  "OR", "NOT",  "IS",   "NULL",
                                               "LIKE", "IN", "TRUE", "FALSE"};

// A bracketed name has another token kind and so is not reserved: [Like] can name a field where a
// bare Like cannot.
bool IsReserved(const FilterToken& token) {
  if (token.kind != FilterTokenKind::kIdentifier) return false;
  for (std::string_view word : kReservedWords) {
    if (base::SameText(token.text, word)) return true;
  }
  return false;
}

// A compiled subexpression with what the checks of the enclosing one need to know.
struct Operand {
  NodePtr node;
  std::size_t offset = 0;  // where it starts in the text
  // Lets an enclosing construct reinterpret the string as a date or a partial key. Parentheses
  // keep the flag, but an operand made by Built starts without it, so 'a' + 'b' is not a literal.
  bool is_text_literal = false;
  std::string text_literal;  // the string, when it is a string literal
  std::string field_name;    // the name, when it is a field

  ExprKind Kind() const { return node->Kind(); }
};

// Keeps references to the resolver and the options and a view of the text, so all three must
// outlive it. Serves one ParseAll call.
class Parser {
 public:
  Parser(std::string_view text, const FieldResolver& fields, const FilterOptions& options)
      : text_(text), lexer_(text), fields_(fields), options_(options) {}

  NodePtr ParseAll() {
    // Checked before the first token is read. A text of exactly kMaxFilterLength bytes still
    // passes; the error offset is that of the first byte too many.
    if (text_.size() > kMaxFilterLength) {
      throw EFilterError(kMaxFilterLength,
                         "filter text longer than " + std::to_string(kMaxFilterLength) + " bytes");
    }
    Advance();
    if (token_.kind == FilterTokenKind::kEnd) return MakeConstant(true, ExprKind::kBoolean);
    Operand filter = ParseCondition();
    // ParseCondition stops at the first token it cannot use. In "A = 1 B" that is B, and without
    // this test the rest of the text would be dropped silently.
    if (token_.kind != FilterTokenKind::kEnd) Expected("operator or end of filter");
    RequireCondition(filter);
    return std::move(filter.node);
  }

 private:
  // Counts one level of nesting for as long as a recursive descent lasts.
  class Nesting {
   public:
    Nesting(Parser& parser, std::size_t offset) : parser_(parser) {
      // Counts before testing, so the level that exceeds the limit is the one that throws. The
      // destructor does not run after a throw here, which leaves depth_ raised; nothing in the
      // parser catches the error, so the count is not used again.
      if (++parser_.depth_ > kMaxFilterDepth) parser_.TooDeep(offset);
    }
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  void Advance() { token_ = lexer_.Next(); }

  bool AtSymbol(std::string_view symbol) const {
    return token_.kind == FilterTokenKind::kSymbol && token_.text == symbol;
  }
  bool AtKeyword(std::string_view word) const { return IsKeyword(token_, word); }
  static bool IsKeyword(const FilterToken& token, std::string_view word) {
    return token.kind == FilterTokenKind::kIdentifier && base::SameText(token.text, word);
  }
  // The token after the current one, without consuming anything.
  FilterToken PeekNext() const {
    // The lexer's position is part of its value and already lies past token_, so a copy yields the
    // following token while lexer_ stays put.
    FilterLexer copy = lexer_;
    return copy.Next();
  }

  [[noreturn]] void Expected(const std::string& what) const {
    throw EFilterError(token_.offset,
                       what + " expected but " + DescribeToken(text_, token_) + " found");
  }
  void ExpectSymbol(std::string_view symbol) {
    if (!AtSymbol(symbol)) Expected("'" + std::string(symbol) + "'");
    Advance();
  }
  [[noreturn]] void TooDeep(std::size_t offset) const {
    throw EFilterError(
        offset, "expression nested more than " + std::to_string(kMaxFilterDepth) + " levels deep");
  }
  // Trees deeper than the limit would make evaluation recurse as deep. A chain of
  // operators deepens the tree without nesting, so the error names the operator
  // (error_offset) rather than the start of the chain.
  Operand Built(NodePtr node, std::size_t offset,
                std::size_t error_offset = std::string_view::npos) {
    // This is a second limit beside Nesting, which counts the parser's own recursion. In "1 + 1 +
    // 1" the parser does not nest, yet each operator puts the tree so far under a new node: two
    // operators make three levels.
    if (node->Depth() > kMaxFilterDepth) {
      TooDeep(error_offset == std::string_view::npos ? offset : error_offset);
    }
    Operand op;
    op.node = std::move(node);
    op.offset = offset;
    return op;
  }

  // --- Kind checks

  [[noreturn]] static void Mismatch(std::size_t offset, const std::string& what) {
    throw EFilterError(offset, "type mismatch: " + what);
  }
  static void RequireValue(const Operand& op) {
    // ParseIsNull does not call this, which is what lets a field of kind kOther through there. A
    // comparison by = or <> with NULL also becomes a null test before this check.
    if (op.Kind() == ExprKind::kOther) {
      throw EFilterError(op.offset, "field '" + op.field_name +
                                        "' can only be tested with IS NULL or IS NOT NULL");
    }
  }
  static void RequireCondition(const Operand& op) {
    RequireValue(op);
    // The NULL literal counts as a condition whose result is unknown, so it may stand beside AND,
    // OR and NOT.
    if (op.Kind() != ExprKind::kBoolean && op.Kind() != ExprKind::kNull) {
      Mismatch(op.offset, std::string("condition expected, not ") + ExprKindName(op.Kind()));
    }
  }
  // Asks for the exact kind, unlike MakeComparable: a number does not pass where a date-time is
  // required. NULL passes for every kind but leaves the operand's own kind unchanged.
  static void RequireKind(const Operand& op, ExprKind kind, const std::string& context) {
    RequireValue(op);
    if (op.Kind() != kind && op.Kind() != ExprKind::kNull) {
      Mismatch(op.offset,
               context + " takes " + ExprKindName(kind) + ", not " + ExprKindName(op.Kind()));
    }
  }

  // A string literal where a date-time is needed is a date in the process format.
  static void ReadAsDateTime(Operand& op) {
    base::TDateTime value;
    try {
      value = base::StrToDateTime(op.text_literal);
    } catch (const base::EConvertError&) {
      throw EFilterError(op.offset, "'" + op.text_literal + "' is not a valid date (" +
                                        base::GetFormatSettings().short_date_format + ")");
    }
    op.node = MakeConstant(value, ExprKind::kDateTime);
    op.is_text_literal = false;
  }
  // Only a literal is converted. A text field or a concatenation keeps its kind and fails the kind
  // check that follows.
  static void CoerceTo(Operand& op, ExprKind kind) {
    if (kind == ExprKind::kDateTime && op.is_text_literal) ReadAsDateTime(op);
  }

  // Makes a and b comparable, or fails at the operator.
  static void MakeComparable(Operand& a, Operand& b, std::size_t op_offset) {
    RequireValue(a);
    RequireValue(b);
    // Leaves before any coercion, so a string compared with NULL is not read as a date.
    if (a.Kind() == ExprKind::kNull || b.Kind() == ExprKind::kNull) return;
    // Both directions are tried because the literal may stand on either side of the operator. Two
    // string literals are both text, so neither is converted.
    CoerceTo(b, a.Kind());
    CoerceTo(a, b.Kind());
    // Date-times are numbers of days at run time, so the two kinds compare directly.
    const auto is_days = [](ExprKind k) {
      return k == ExprKind::kNumber || k == ExprKind::kDateTime;
    };
    if (a.Kind() != b.Kind() && !(is_days(a.Kind()) && is_days(b.Kind()))) {
      Mismatch(op_offset, std::string("cannot compare ") + ExprKindName(a.Kind()) + " with " +
                              ExprKindName(b.Kind()));
    }
  }

  // --- Conditions

  Operand ParseCondition() {
    // A lone operand is returned without a check that it is a condition. Parentheses and function
    // arguments come through here too, so the number in (A + B) * 2 must pass; whoever needs a
    // condition calls RequireCondition.
    Operand first = ParseConjunct();
    if (!AtKeyword("OR")) return first;
    return ParseLogical(LogicalOp::kOr, std::move(first));
  }

  // Takes a whole run of ANDs before an OR is looked at, so A OR B AND C groups as A OR (B AND C).
  Operand ParseConjunct() {
    Operand first = ParseNegation();
    if (!AtKeyword("AND")) return first;
    return ParseLogical(LogicalOp::kAnd, std::move(first));
  }

  // One node for a whole chain of ANDs or ORs, however long, keeps the tree shallow.
  Operand ParseLogical(LogicalOp op, Operand first) {
    const std::string_view word = op == LogicalOp::kOr ? "OR" : "AND";
    const std::size_t offset = first.offset;
    RequireCondition(first);
    std::vector<NodePtr> operands;
    operands.push_back(std::move(first.node));
    while (AtKeyword(word)) {
      Advance();
      // Each operand comes from the next tighter level: an OR takes whole AND groups, an AND takes
      // negations. Neither can swallow the chain's own operator, which the loop needs to see.
      Operand next = op == LogicalOp::kOr ? ParseConjunct() : ParseNegation();
      RequireCondition(next);
      operands.push_back(std::move(next.node));
    }
    return Built(MakeLogical(op, std::move(operands)), offset);
  }

  Operand ParseNegation() {
    // NOT binds more loosely than a comparison, so NOT A = 1 negates the comparison and not A.
    if (!AtKeyword("NOT")) return ParsePredicate();
    const std::size_t offset = token_.offset;
    // Repeated NOTs recurse, so each counts as a level: NOT NOT A uses two until the inner operand
    // is parsed.
    Nesting nesting(*this, offset);
    Advance();
    Operand operand = ParseNegation();
    RequireCondition(operand);
    return Built(MakeNot(std::move(operand.node)), offset);
  }

  Operand ParsePredicate() {
    Operand left = ParseSum();
    if (token_.kind == FilterTokenKind::kSymbol) {
      static constexpr std::pair<std::string_view, CompareOp> kOps[] = {
          {"=", CompareOp::kEqual},      {"<>", CompareOp::kNotEqual},
          {"<", CompareOp::kLess},       {">", CompareOp::kGreater},
          {"<=", CompareOp::kLessEqual}, {">=", CompareOp::kGreaterEqual}};
      for (const auto& [symbol, op] : kOps) {
        if (token_.text == symbol) {
          const std::size_t op_offset = token_.offset;
          Advance();
          // Returns after one comparison, so they do not chain: in A = B = C the second = is left
          // to the caller, which rejects it. (A = B) = C parses, as the parentheses start a new
          // condition.
          return ParseComparison(op, std::move(left), op_offset);
        }
      }
      // Other symbols, such as ')' or ',', belong to the enclosing construct and stay unconsumed.
      return left;
    }
    if (AtKeyword("IS")) return ParseIsNull(std::move(left));
    bool negated = false;
    if (AtKeyword("NOT")) {
      // Here NOT follows an operand, so it can only introduce LIKE or IN. Looking ahead lets the
      // error point at the wrong token after NOT.
      const FilterToken next = PeekNext();
      if (!IsKeyword(next, "LIKE") && !IsKeyword(next, "IN")) {
        throw EFilterError(next.offset, "LIKE or IN expected after NOT but " +
                                            DescribeToken(text_, next) + " found");
      }
      negated = true;
      Advance();
    }
    if (AtKeyword("LIKE")) return ParseLike(std::move(left), negated);
    if (AtKeyword("IN")) return ParseIn(std::move(left), negated);
    return left;
  }

  Operand ParseComparison(CompareOp op, Operand left, std::size_t op_offset) {
    Operand right = ParseSum();
    const std::size_t offset = left.offset;
    const bool equality = op == CompareOp::kEqual || op == CompareOp::kNotEqual;
    // An ordinary comparison with null is unknown for every record, so = NULL and <> NULL become
    // the IS NULL and IS NOT NULL tests. The other operators, such as <, keep the ordinary
    // comparison and its unknown result.
    if (equality && (left.Kind() == ExprKind::kNull || right.Kind() == ExprKind::kNull)) {
      Operand& other = left.Kind() == ExprKind::kNull ? right : left;
      return Built(MakeIsNull(std::move(other.node), op == CompareOp::kNotEqual), offset);
    }
    // Name = 'Sm*' becomes a test for the prefix "Sm". With the option set, or with an operator
    // such as <, the asterisk is an ordinary character. If the other side is not text, control
    // falls through to MakeComparable, which may read the literal as a date.
    if (equality && !options_.no_partial_compare) {
      if (auto prefix = PartialKey(right); prefix && left.Kind() == ExprKind::kText) {
        return Built(MakePrefixMatch(std::move(left.node), std::move(*prefix),
                                     op == CompareOp::kNotEqual, options_.case_insensitive),
                     offset);
      }
      // The same with the literal on the left. The right side is tried first, so when both are
      // literals ending in '*' the right one is the pattern.
      if (auto prefix = PartialKey(left); prefix && right.Kind() == ExprKind::kText) {
        return Built(MakePrefixMatch(std::move(right.node), std::move(*prefix),
                                     op == CompareOp::kNotEqual, options_.case_insensitive),
                     offset);
      }
    }
    MakeComparable(left, right, op_offset);
    return Built(
        MakeComparison(op, std::move(left.node), std::move(right.node), options_.case_insensitive),
        offset);
  }

  // What precedes the '*' of a string literal that ends in one.
  static std::optional<std::string> PartialKey(const Operand& op) {
    // Only the last character counts and only one is removed: 'a*b' is no partial key, and 'ab**'
    // yields "ab*".
    if (!op.is_text_literal || !op.text_literal.ends_with('*')) return std::nullopt;
    return op.text_literal.substr(0, op.text_literal.size() - 1);
  }

  Operand ParseIsNull(Operand left) {
    Advance();  // IS
    bool negated = false;
    if (AtKeyword("NOT")) {
      negated = true;
      Advance();
    }
    if (!AtKeyword("NULL")) Expected("NULL");
    Advance();
    const std::size_t offset = left.offset;
    return Built(MakeIsNull(std::move(left.node), negated), offset);
  }

  Operand ParseLike(Operand left, bool negated) {
    Advance();  // LIKE
    Operand pattern = ParseSum();
    // Checked after the pattern is parsed, so a syntax error in the pattern is reported before a
    // wrong kind on the left. The pattern may be any text expression, not just a literal.
    RequireKind(left, ExprKind::kText, "LIKE");
    RequireKind(pattern, ExprKind::kText, "LIKE");
    const std::size_t offset = left.offset;
    return Built(
        MakeLike(std::move(left.node), std::move(pattern.node), negated, options_.case_insensitive),
        offset);
  }

  Operand ParseIn(Operand left, bool negated) {
    Advance();  // IN
    ExpectSymbol("(");
    std::vector<NodePtr> items;
    for (;;) {
      // At least one item is needed: in IN () the ')' reaches ParsePrimary, which reports that an
      // operand is expected.
      Operand item = ParseSum();
      // Passing the item's offset makes a mismatch point at the item and not at IN. With a
      // date-time field on the left, each string literal in the list is read as a date.
      MakeComparable(left, item, item.offset);
      items.push_back(std::move(item.node));
      if (!AtSymbol(",")) break;
      Advance();
    }
    ExpectSymbol(")");
    const std::size_t offset = left.offset;
    return Built(MakeIn(std::move(left.node), std::move(items), negated, options_.case_insensitive),
                 offset);
  }

  // --- Values

  static ExprKind ArithmeticKind(ArithmeticOp op, ExprKind a, ExprKind b) {
    using K = ExprKind;
    // A null operand takes the other's kind: the result is null whatever the operation.
    if (a == K::kNull && b == K::kNull) return K::kNull;
    if (a == K::kNull) a = b;
    if (b == K::kNull) b = a;
    switch (op) {
      case ArithmeticOp::kAdd:
        if (a == K::kNumber && b == K::kNumber) return K::kNumber;
        if (a == K::kText && b == K::kText) return K::kText;
        // Days may be added to a date-time from either side, whereas subtraction below accepts a
        // number only on the right.
        if ((a == K::kDateTime && b == K::kNumber) || (a == K::kNumber && b == K::kDateTime)) {
          return K::kDateTime;
        }
        break;
      case ArithmeticOp::kSubtract:
        if (a == K::kNumber && b == K::kNumber) return K::kNumber;
        if (a == K::kDateTime && b == K::kNumber) return K::kDateTime;
        // The difference of two date-times is a plain number of days.
        if (a == K::kDateTime && b == K::kDateTime) return K::kNumber;
        break;
      case ArithmeticOp::kMultiply:
      case ArithmeticOp::kDivide:
        if (a == K::kNumber && b == K::kNumber) return K::kNumber;
        break;
    }
    return K::kOther;  // no such operation
  }

  Operand ParseArithmetic(ArithmeticOp op, const FilterToken& op_token, Operand left,
                          Operand right) {
    RequireValue(left);
    RequireValue(right);
    // kOther can serve as the sign of failure because RequireValue has already refused operands of
    // that kind.
    const ExprKind kind = ArithmeticKind(op, left.Kind(), right.Kind());
    if (kind == ExprKind::kOther) {
      Mismatch(op_token.offset, "operator " + DescribeToken(text_, op_token) + " cannot combine " +
                                    ExprKindName(left.Kind()) + " with " +
                                    ExprKindName(right.Kind()));
    }
    const std::size_t offset = left.offset;
    return Built(MakeArithmetic(op, kind, std::move(left.node), std::move(right.node)), offset,
                 op_token.offset);
  }

  Operand ParseSum() {
    Operand left = ParseTerm();
    while (AtSymbol("+") || AtSymbol("-")) {
      // A copy, because Advance overwrites token_ while the operator is still needed for the node
      // and its errors.
      const FilterToken op_token = token_;
      Advance();
      Operand right = ParseTerm();
      // Folding each result back into left groups from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3,
      // not 10 - (4 - 3) = 9.
      left = ParseArithmetic(op_token.text == "+" ? ArithmeticOp::kAdd : ArithmeticOp::kSubtract,
                             op_token, std::move(left), std::move(right));
    }
    return left;
  }

  // Works as ParseSum does, one level tighter: 2 + 3 * 4 reaches the sum as 2 and 3 * 4, giving
  // 14, and 12 / 3 * 2 is 8.
  Operand ParseTerm() {
    Operand left = ParseFactor();
    while (AtSymbol("*") || AtSymbol("/")) {
      const FilterToken op_token = token_;
      Advance();
      Operand right = ParseFactor();
      left = ParseArithmetic(op_token.text == "*" ? ArithmeticOp::kMultiply : ArithmeticOp::kDivide,
                             op_token, std::move(left), std::move(right));
    }
    return left;
  }

  Operand ParseFactor() {
    if (!AtSymbol("-") && !AtSymbol("+")) return ParsePrimary();
    const FilterToken sign = token_;
    Nesting nesting(*this, sign.offset);
    Advance();
    Operand operand = ParseFactor();
    // A sign applies to numbers and NULL only; a date-time is refused although it is a number at
    // run time.
    RequireKind(operand, ExprKind::kNumber, "sign " + DescribeToken(text_, sign));
    // A plus adds no node. Only the offset moves, so that later errors about the operand point at
    // the sign.
    if (sign.text == "+") {
      operand.offset = sign.offset;
      return operand;
    }
    return Built(MakeNegate(std::move(operand.node)), sign.offset);
  }

  Operand ParsePrimary() {
    // A copy that survives Advance. The methods called below take it by reference and move on to
    // the next token themselves, so handing them token_ would change the name under them.
    const FilterToken token = token_;
    Operand op;
    op.offset = token.offset;
    switch (token.kind) {
      case FilterTokenKind::kNumber:
        Advance();
        op.node = MakeConstant(token.number, ExprKind::kNumber);
        return op;
      case FilterTokenKind::kString:
        Advance();
        op.node = MakeConstant(token.text, ExprKind::kText);
        op.is_text_literal = true;
        // Kept beside the node because ReadAsDateTime and PartialKey need the string again.
        op.text_literal = token.text;
        return op;
      // Goes straight to the field lookup, so a bracketed name is neither a keyword nor a
      // function.
      case FilterTokenKind::kBracketedName:
        Advance();
        return ParseField(token);
      case FilterTokenKind::kIdentifier:
        return ParseIdentifier(token);
      case FilterTokenKind::kSymbol:
        if (token.text == "(") {
          Nesting nesting(*this, token.offset);
          Advance();
          // Overwrites the whole operand, so the offset is set again afterwards to point at the
          // parenthesis. The literal flag comes along, so Name = ('Sm*') is still a partial key.
          op = ParseCondition();
          ExpectSymbol(")");
          op.offset = token.offset;
          return op;
        }
        break;
      case FilterTokenKind::kEnd:
        break;
    }
    Expected("operand");
  }

  Operand ParseIdentifier(const FilterToken& token) {
    Operand op;
    op.offset = token.offset;
    if (IsKeyword(token, "TRUE") || IsKeyword(token, "FALSE")) {
      Advance();
      op.node = MakeConstant(IsKeyword(token, "TRUE"), ExprKind::kBoolean);
      return op;
    }
    if (IsKeyword(token, "NULL")) {
      Advance();
      op.node = MakeConstant(Value(), ExprKind::kNull);
      return op;
    }
    // Tested before Advance because Expected describes the current token, which must still be the
    // reserved word.
    if (IsReserved(token)) Expected("operand");
    Advance();
    if (AtSymbol("(")) return ParseCall(token);
    // GetDate may stand without parentheses, unless the dataset has a field of that name.
    if (base::SameText(token.text, "GetDate") && !fields_(token.text)) return ParseCall(token);
    return ParseField(token);
  }

  Operand ParseField(const FilterToken& token) {
    // Names are resolved while compiling, so an unknown field fails here even if evaluation would
    // not have reached it.
    const std::optional<FieldInfo> field = fields_(token.text);
    if (!field) throw EFilterError(token.offset, "field '" + token.text + "' not found");
    Operand op;
    op.node = MakeFieldRef(*field);
    op.offset = token.offset;
    op.field_name = token.text;
    return op;
  }

  // REQUIRES: the current token is the '(' after the name, or whatever follows a bare GetDate.
  Operand ParseCall(const FilterToken& name) {
    const FilterFunction* function = FindFilterFunction(name.text);
    if (!function) throw EFilterError(name.offset, "unknown function '" + name.text + "'");
    std::vector<Operand> args;
    // Skipped for a bare GetDate, which goes on with no arguments and through the same count
    // check.
    if (AtSymbol("(")) {
      Nesting nesting(*this, token_.offset);
      Advance();
      if (!AtSymbol(")")) {
        for (;;) {
          args.push_back(ParseCondition());
          if (!AtSymbol(",")) break;
          Advance();
        }
      }
      ExpectSymbol(")");
    }
    // Must come before the loop below, which uses argument positions as indexes into arg_kinds.
    if (args.size() < function->min_args || args.size() > function->max_args) {
      std::string count = std::to_string(function->min_args);
      if (function->max_args != function->min_args) {
        count += " or " + std::to_string(function->max_args);
      }
      throw EFilterError(name.offset, "function " + std::string(function->name) + " takes " +
                                          count + " argument(s), not " +
                                          std::to_string(args.size()));
    }
    std::vector<NodePtr> nodes;
    for (std::size_t i = 0; i < args.size(); ++i) {
      // Coercion comes first; otherwise RequireKind would refuse a date written as a string
      // literal.
      CoerceTo(args[i], function->arg_kinds[i]);
      RequireKind(args[i], function->arg_kinds[i],
                  "argument " + std::to_string(i + 1) + " of " + std::string(function->name));
      nodes.push_back(std::move(args[i].node));
    }
    return Built(MakeCall(function->body, function->result, std::move(nodes)), name.offset);
  }

  std::string_view text_;
  // Stands just past token_.
  FilterLexer lexer_;
  const FieldResolver& fields_;
  const FilterOptions& options_;
  FilterToken token_;
  // Levels now open of NOT, signs, parentheses and argument lists; changed only by Nesting.
  int depth_ = 0;
};

}  // namespace

NodePtr ParseFilter(std::string_view text, const FieldResolver& fields,
                    const FilterOptions& options) {
  return Parser(text, fields, options).ParseAll();
}

}  // namespace platform::broker
