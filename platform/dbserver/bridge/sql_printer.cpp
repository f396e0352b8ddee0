/*
 * Turns a statement tree into SQL text by walking it recursively and appending each piece to one
 * buffer, out_. Print clears the buffer and starts the walk; statements lead to queries, queries
 * to select branches, and these to expressions, which may lead back to queries through subqueries.
 * PrintOperand is the centre of the expression side: it compares binding strengths to decide on
 * parentheses, and hands calls, scalar subqueries and ordered text comparisons to virtual methods.
 * The tree must already be free of source-only forms, since an untranslated function or a leftover
 * (+) ends the walk with an exception.
 */
#include "platform/dbserver/bridge/sql_printer.h"

#include "platform/base/text.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

// Binding strength of the printed forms, loosest first.
constexpr int kOr = 1, kAnd = 2, kNot = 3, kCompare = 4, kConcatLevel = 5, kAdd = 6, kMultiply = 7,
              kSign = 8, kPrimary = 9;

// Also decides which operators count as non-associative in PrintOperand, so an operator added here
// changes parentheses as well as its level.
bool IsComparison(const std::string& op) {
  return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

}  // namespace

// Gives the strength of the outermost operator only; operands are judged when they are printed
// themselves. A binary operator not named here falls through to the multiplication level, so a
// new, looser operator needs its own line or it will lose parentheses.
int SqlPrinter::Level(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::kBinary:
      if (expr.name == "OR") return kOr;
      if (expr.name == "AND") return kAnd;
      if (IsComparison(expr.name)) return kCompare;
      if (expr.name == "+" || expr.name == "-") return kAdd;
      return kMultiply;
    case ExprKind::kUnary:
      return expr.name == "NOT" ? kNot : kSign;
    case ExprKind::kIsNull:
    case ExprKind::kIn:
    case ExprKind::kBetween:
    case ExprKind::kExists:
      return kCompare;
    case ExprKind::kConcat:
      return kConcatLevel;
    default:
      return kPrimary;
  }
}

// One text operand is enough: a text column compared with an untyped parameter counts as a text
// comparison.
bool SqlPrinter::IsTextComparison(const Expr& comparison) {
  for (const ExprPtr& arg : comparison.args) {
    if (arg->type == ValueType::kText) return true;
  }
  return false;
}

void SqlPrinter::Fail(const std::string& what, std::size_t offset) const {
  throw TranslateError(what, text_, offset);
}

std::string SqlPrinter::Print(const Statement& statement,
                              const std::vector<std::string>& parameter_names) {
  // Only a pointer to the caller's vector is kept, so it is good for the duration of this call and
  // must not be used after it.
  parameter_names_ = &parameter_names;
  out_.clear();
  PrintStatement(statement);
  return out_;
}

void SqlPrinter::PrintStatement(const Statement& statement) {
  switch (statement.kind) {
    case StatementKind::kSelect:
      PrintQuery(*statement.query);
      return;
    case StatementKind::kInsert:
      Out("INSERT INTO " + statement.table.text + " (");
      for (std::size_t i = 0; i < statement.columns.size(); ++i) {
        if (i > 0) Out(", ");
        Out(statement.columns[i].text);
      }
      Out(") ");
      // An INSERT takes its rows from a query when there is one; statement.values is read only
      // otherwise.
      if (statement.query) {
        PrintQuery(*statement.query);
      } else {
        Out("VALUES (");
        PrintList(statement.values);
        Out(")");
      }
      return;
    case StatementKind::kUpdate:
      Out("UPDATE " + statement.table.text);
      if (!statement.alias.Empty()) Out(" AS " + statement.alias.text);
      Out(" SET ");
      for (std::size_t i = 0; i < statement.columns.size(); ++i) {
        if (i > 0) Out(", ");
        Out(statement.columns[i].text + " = ");
        // Columns and values are parallel lists: values[i] is assigned to columns[i], so there
        // must be a value for each column.
        PrintExpr(*statement.values[i]);
      }
      break;
    case StatementKind::kDelete:
      Out("DELETE FROM " + statement.table.text);
      if (!statement.alias.Empty()) Out(" AS " + statement.alias.text);
      break;
    case StatementKind::kCommit:
      Out("COMMIT");
      return;
    case StatementKind::kRollback:
      Out("ROLLBACK");
      return;
    case StatementKind::kSessionSetting:
      // A session setting prints nothing, so Print returns an empty string for it.
      return;
  }
  // Only UPDATE and DELETE break out of the switch to get here; the other kinds have returned.
  if (statement.where) {
    Out(" WHERE ");
    PrintExpr(*statement.where);
  }
}

void SqlPrinter::PrintQuery(const Query& query) {
  if (query.order_by.empty()) {
    PrintBranches(query);
  } else {
    PrintOrderedQuery(query);
  }
}

void SqlPrinter::PrintBranches(const Query& query) {
  for (std::size_t i = 0; i < query.branches.size(); ++i) {
    // union_all[i - 1] describes the link between branch i - 1 and branch i, so three branches
    // need two flags.
    if (i > 0) Out(query.union_all[i - 1] ? " UNION ALL " : " UNION ");
    PrintSelect(*query.branches[i]);
  }
}

void SqlPrinter::PrintDirection(const OrderItem& item) {
  if (item.descending) Out(" DESC");
  // The place of nulls is always spelled out because the defaults differ: in ascending order
  // SQLite puts nulls first and PostgreSQL puts them last.
  Out(item.nulls_first ? " NULLS FIRST" : " NULLS LAST");
}

void SqlPrinter::PrintSelect(const Select& select) {
  Out(select.distinct ? "SELECT DISTINCT " : "SELECT ");
  for (std::size_t i = 0; i < select.items.size(); ++i) {
    const SelectItem& item = select.items[i];
    if (i > 0) Out(", ");
    if (item.star) {
      Out(item.star_qualifier.empty() ? "*" : item.star_qualifier + ".*");
      continue;
    }
    PrintExpr(*item.expr);
    if (!item.alias.Empty()) Out(" AS " + item.alias.text);
  }
  PrintSelectTail(select);
}

void SqlPrinter::PrintSelectTail(const Select& select) {
  if (!select.from.empty()) {
    Out(" FROM ");
    for (std::size_t i = 0; i < select.from.size(); ++i) {
      if (i > 0) Out(", ");
      PrintFromItem(*select.from[i]);
    }
  }
  if (select.where) {
    Out(" WHERE ");
    PrintExpr(*select.where);
  }
  if (!select.group_by.empty()) {
    Out(" GROUP BY ");
    PrintList(select.group_by);
  }
  if (select.having) {
    Out(" HAVING ");
    PrintExpr(*select.having);
  }
}

void SqlPrinter::PrintFromItem(const FromItem& item) {
  switch (item.kind) {
    case FromItem::Kind::kTable:
      Out(item.table.text);
      if (!item.alias.Empty()) Out(" " + item.alias.text);
      return;
    case FromItem::Kind::kDerived:
      Out("(");
      PrintQuery(*item.subquery);
      // The subquery is printed before the counter moves, so with two nested unnamed tables the
      // inner one becomes bridge_derived1 and the outer one bridge_derived2.
      Out(") ");
      // Both engines want a name for a derived table, which the products do not.
      Out(item.alias.Empty() ? "bridge_derived" + std::to_string(++derived_count_)
                             : item.alias.text);
      return;
    case FromItem::Kind::kJoin:
      PrintFromItem(*item.left);
      switch (item.join_type) {
        case JoinType::kInner:
          Out(" INNER JOIN ");
          break;
        case JoinType::kLeft:
          Out(" LEFT JOIN ");
          break;
        case JoinType::kRight:
          Out(" RIGHT JOIN ");
          break;
        case JoinType::kCross:
          Out(" CROSS JOIN ");
          break;
      }
      PrintFromItem(*item.right);
      if (item.on) {
        Out(" ON ");
        PrintExpr(*item.on);
      }
      return;
  }
}

void SqlPrinter::PrintList(const std::vector<ExprPtr>& list, std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i) {
    if (i > from) Out(", ");
    PrintExpr(*list[i]);
  }
}

// Numbers start at 1 and follow the list, not the order of use: with the names ID and NAME, :name
// gives Placeholder(2) each time it occurs. If a name is listed twice, the first position wins.
void SqlPrinter::PrintParameter(const Expr& parameter) {
  for (std::size_t i = 0; i < parameter_names_->size(); ++i) {
    if (base::SameText((*parameter_names_)[i], parameter.name)) {
      Out(Placeholder(static_cast<int>(i) + 1));
      return;
    }
  }
  Fail("parameter :" + parameter.name + " was not found in the text", parameter.offset);
}

void SqlPrinter::PrintString(const std::string& value) {
  Out("'");
  for (char c : value) {
    // A quote inside the value is doubled, so it's prints as 'it''s' and the literal does not end
    // early.
    if (c == '\'') Out("'");
    out_.push_back(c);
  }
  Out("'");
}

void SqlPrinter::PrintPlainCall(const std::string& name, const Expr& call) {
  Out(name + "(");
  if (call.distinct) Out("DISTINCT ");
  PrintList(call.args);
  Out(")");
}

// parent_level is the strength of the surrounding operator; 0, as PrintExpr passes, is below every
// level and so never adds parentheses. right_of_non_associative marks the right operand of an
// operator such as minus, where grouping changes the result.
void SqlPrinter::PrintOperand(const Expr& expr, int parent_level, bool right_of_non_associative) {
  const int level = Level(expr);
  // Arithmetic inside '||' (and the reverse) is always parenthesized: SQLite binds '||'
  // tighter than '+', PostgreSQL looser.
  const bool mixed =
      parent_level == kConcatLevel && (level == kAdd || level == kMultiply || level == kSign);
  // For a - (b - c) both levels are 6 and the right operand keeps its parentheses, while (a - b) -
  // c prints as a - b - c. A comparison directly inside a comparison is parenthesized on either
  // side.
  const bool parens = level < parent_level || (level == parent_level && right_of_non_associative) ||
                      (level == kCompare && parent_level == kCompare) || mixed;
  if (parens) Out("(");
  switch (expr.kind) {
    case ExprKind::kColumn:
      // The mark has no printed form here, so the join it stands for must have been built before
      // printing.
      if (expr.outer_join_mark) Fail("(+) is left where it cannot be translated", expr.offset);
      if (!expr.qualifier.empty()) Out(expr.qualifier + ".");
      Out(expr.name);
      break;
    case ExprKind::kParameter:
      PrintParameter(expr);
      break;
    case ExprKind::kString:
      PrintString(expr.value);
      break;
    case ExprKind::kNumber:
      Out(expr.value);
      break;
    case ExprKind::kNull:
      Out("NULL");
      break;
    case ExprKind::kStar:
      Out("*");
      break;
    case ExprKind::kUnary:
      Out(expr.name == "NOT" ? "NOT " : expr.name);
      // Passing the operator's own level gives NOT (a AND b), as 2 is below 3, but NOT a = b
      // without parentheses, as 4 is above it.
      PrintOperand(*expr.args[0], level, false);
      break;
    case ExprKind::kBinary: {
      // Only the ordering operators are included; = and <> print both operands the plain way.
      const bool text_comparison =
          (expr.name == "<" || expr.name == "<=" || expr.name == ">" || expr.name == ">=") &&
          IsTextComparison(expr);
      const bool non_associative = expr.name == "-" || expr.name == "/" || IsComparison(expr.name);
      // One operand of a text comparison carries the engine's byte-order collation.
      const bool left_text = expr.args[0]->type == ValueType::kText;
      // The left operand is preferred; the right one is chosen only if the left is not text, so
      // exactly one side goes through PrintComparisonOperand.
      if (text_comparison && left_text) {
        PrintComparisonOperand(*expr.args[0], true);
      } else {
        PrintOperand(*expr.args[0], level, false);
      }
      Out(" " + expr.name + " ");
      if (text_comparison && !left_text) {
        PrintComparisonOperand(*expr.args[1], true);
      } else {
        PrintOperand(*expr.args[1], level, non_associative);
      }
      break;
    }
    case ExprKind::kIsNull:
      // The concatenation level, not the comparison level, is passed here and for IN and BETWEEN,
      // so arithmetic also gets parentheses: (a + b) IS NULL.
      PrintOperand(*expr.args[0], kConcatLevel, false);
      Out(expr.negated ? " IS NOT NULL" : " IS NULL");
      break;
    case ExprKind::kIn:
      PrintOperand(*expr.args[0], kConcatLevel, false);
      Out(expr.negated ? " NOT IN (" : " IN (");
      if (expr.subquery) {
        PrintQuery(*expr.subquery);
      } else {
        // args[0] is the tested value, already printed, so the list starts at 1.
        PrintList(expr.args, 1);
      }
      Out(")");
      break;
    case ExprKind::kBetween: {
      const bool text = IsTextComparison(expr);
      for (int i = 0; i < 3; ++i) {
        if (i == 1) Out(expr.negated ? " NOT BETWEEN " : " BETWEEN ");
        if (i == 2) Out(" AND ");
        if (text && i == 0) {
          PrintComparisonOperand(*expr.args[i], true);
        } else {
          // An AND inside a bound is looser than this level and gets parentheses, which keeps it
          // apart from the AND that separates the bounds.
          PrintOperand(*expr.args[i], kConcatLevel, false);
        }
      }
      break;
    }
    case ExprKind::kExists:
      Out(expr.negated ? "NOT EXISTS (" : "EXISTS (");
      PrintQuery(*expr.subquery);
      Out(")");
      break;
    case ExprKind::kSubquery:
      // No parentheses are added around a scalar subquery here, because its level is the highest;
      // the engine's override has to write them.
      PrintScalarSubquery(expr);
      break;
    case ExprKind::kConcat:
      for (std::size_t i = 0; i < expr.args.size(); ++i) {
        if (i > 0) Out(" || ");
        PrintOperand(*expr.args[i], kConcatLevel, false);
      }
      break;
    case ExprKind::kCall:
      PrintCall(expr);
      break;
    case ExprKind::kCase:
      Out("CASE");
      // args holds condition and result pairs, then an optional ELSE. With five entries the loop
      // takes 0-1 and 2-3, and the odd count sends entry 4 to ELSE. Testing i + 1 also keeps an
      // empty list from wrapping below zero.
      for (std::size_t i = 0; i + 1 < expr.args.size(); i += 2) {
        Out(" WHEN ");
        PrintExpr(*expr.args[i]);
        Out(" THEN ");
        PrintExpr(*expr.args[i + 1]);
      }
      if (expr.args.size() % 2 == 1) {
        Out(" ELSE ");
        PrintExpr(*expr.args.back());
      }
      Out(" END");
      break;
    case ExprKind::kCastDouble:
      Out("CAST(");
      PrintExpr(*expr.args[0]);
      Out(" AS " + DoubleType() + ")");
      break;
    case ExprKind::kSessionCall:
      Out(SessionFunctionName(expr.session) + "()");
      break;
    case ExprKind::kFunction:
    case ExprKind::kSystemVariable:
      // Fail throws, so these kinds never reach the closing parenthesis below. Translation has to
      // turn them into other kinds first.
      Fail("the function " + expr.name + " was not translated", expr.offset);
  }
  if (parens) Out(")");
}

}  // namespace platform::dbserver::bridge
