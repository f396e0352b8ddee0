// The SQLite 3.40 form of an analysed statement.
#include "platform/dbserver/bridge/sql_printer.h"

namespace platform::dbserver::bridge {
namespace {

bool IsPositiveIntegerLiteral(const Expr& expr) {
  return expr.kind == ExprKind::kNumber && !expr.value.empty() &&
         expr.value.find_first_not_of("0123456789") == std::string::npos &&
         expr.value.find_first_not_of('0') != std::string::npos;
}

class SqlitePrinter : public SqlPrinter {
 public:
  explicit SqlitePrinter(std::string_view text) : SqlPrinter(text) {}

 private:
  std::string Placeholder(int number) const override { return "?" + std::to_string(number); }
  std::string DoubleType() const override { return "REAL"; }
  std::string SessionFunctionName(SessionFunction function) const override {
    return SessionFunctionInfoOf(function).sqlite_name;
  }

  void PrintCall(const Expr& call) override {
    if (call.name == "POSITION") return PrintPlainCall("instr", call);
    if (call.name == "SUBSTRING_SQL") return PrintStandardSubstring(call);
    PrintPlainCall(call.name, call);
  }

  // The standard substring (positions below 1 shorten the result), which SQLite's substr
  // gives only for a start of 1 or more: it counts a negative start from the end.
  void PrintStandardSubstring(const Expr& call) {
    const Expr& s = *call.args[0];
    const Expr& start = *call.args[1];
    if (IsPositiveIntegerLiteral(start)) return PrintPlainCall("substr", call);
    Out("substr(");
    PrintExpr(s);
    Out(", max(");
    PrintExpr(start);
    Out(", 1)");
    if (call.args.size() == 3) {
      Out(", max(");
      PrintOperand(start, 6, false);
      Out(" + ");
      PrintOperand(*call.args[2], 6, false);
      Out(" - max(");
      PrintExpr(start);
      Out(", 1), 0)");
    }
    Out(")");
  }

  // Both products fail when a single-row subquery yields more rows; SQLite would take one
  // of them. The subquery is turned into an aggregate that counts its rows and calls the
  // session function that raises the product's error when there are several.
  void PrintScalarSubquery(const Expr& subquery) override {
    const Query& query = *subquery.subquery;
    if (!subquery.single_row_check) {
      Out("(");
      PrintQuery(query);
      Out(")");
      return;
    }
    const Select& select = *query.branches[0];
    if (query.branches.size() != 1 || select.distinct || !select.group_by.empty() ||
        select.having || !query.order_by.empty()) {
      Fail(
          "a single-row subquery with DISTINCT, GROUP BY, UNION or ORDER BY is not supported on "
          "SQLite",
          subquery.offset);
    }
    Out("(SELECT CASE WHEN COUNT(*) > 1 THEN ");
    Out(SessionFunctionName(subquery.too_many_rows) + "() ELSE MIN(");
    PrintExpr(*select.items[0].expr);
    Out(") END");
    PrintSelectTail(select);
    Out(")");
  }

  void PrintOrderedQuery(const Query& query) override {
    PrintBranches(query);
    Out(" ORDER BY ");
    for (std::size_t i = 0; i < query.order_by.size(); ++i) {
      const OrderItem& item = query.order_by[i];
      if (i > 0) Out(", ");
      if (item.output_index >= 0) {
        Out(std::to_string(item.output_index + 1));
      } else {
        PrintExpr(*item.expr);
      }
      PrintDirection(item);
    }
  }

  // SQLite compares texts by their bytes (BINARY) unless a column says otherwise.
  void PrintComparisonOperand(const Expr& operand, bool text_comparison) override {
    (void)text_comparison;
    PrintOperand(operand, 5, false);
  }
};

}  // namespace

std::unique_ptr<SqlPrinter> MakeSqlitePrinter(std::string_view text) {
  return std::make_unique<SqlitePrinter>(text);
}

}  // namespace platform::dbserver::bridge
