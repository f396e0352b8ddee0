// The PostgreSQL 15 form of an analysed statement.
#include "platform/base/text.h"
#include "platform/dbserver/bridge/sql_printer.h"

namespace platform::dbserver::bridge {
namespace {

// Both products order and compare texts by their bytes; PostgreSQL does so only under the
// "C" collation, whatever the database's default.
constexpr const char* kBinaryCollation = " COLLATE \"C\"";

class PostgresPrinter : public SqlPrinter {
 public:
  explicit PostgresPrinter(std::string_view text) : SqlPrinter(text) {}

 private:
  std::string Placeholder(int number) const override { return "$" + std::to_string(number); }
  std::string DoubleType() const override { return "DOUBLE PRECISION"; }
  std::string SessionFunctionName(SessionFunction function) const override {
    const char* name = SessionFunctionInfoOf(function).postgres_name;
    return name != nullptr ? name : "";
  }

  void PrintCall(const Expr& call) override {
    if (call.name == "POSITION") return PrintPlainCall("strpos", call);
    // substr is the standard substring here, positions below 1 included.
    if (call.name == "SUBSTRING_SQL") return PrintPlainCall("substr", call);
    if ((call.name == "MIN" || call.name == "MAX") && call.args[0]->type == ValueType::kText) {
      Out(call.name + "(");
      if (call.distinct) Out("DISTINCT ");
      PrintCollated(*call.args[0]);
      Out(")");
      return;
    }
    PrintPlainCall(call.name, call);
  }

  // The engine raises its own error (SQLSTATE 21000) for a subquery with several rows.
  void PrintScalarSubquery(const Expr& subquery) override {
    Out("(");
    PrintQuery(*subquery.subquery);
    Out(")");
  }

  void PrintCollated(const Expr& expr) {
    PrintOperand(expr, 9, false);
    Out(kBinaryCollation);
  }

  void PrintComparisonOperand(const Expr& operand, bool text_comparison) override {
    if (text_comparison) return PrintCollated(operand);
    PrintOperand(operand, 5, false);
  }

  ValueType KeyType(const Query& query, const OrderItem& item) const {
    return item.output_index >= 0 ? query.columns[item.output_index].type : item.expr->type;
  }

  void RequireKnownType(const Query& query, const OrderItem& item) const {
    if (KeyType(query, item) == ValueType::kUnknown) {
      Fail("the type of this ORDER BY key is not known, so it cannot be sorted by its bytes",
           item.offset);
    }
  }

  // A text key becomes `key COLLATE "C"`. PostgreSQL takes only plain result names in the
  // ORDER BY of a UNION (and only listed expressions with DISTINCT), so such a query is
  // sorted from outside: SELECT * FROM (query) AS bridge_sorted ORDER BY ...
  void PrintOrderedQuery(const Query& query) override {
    bool text_key_on_result = false;
    for (const OrderItem& item : query.order_by) {
      RequireKnownType(query, item);
      text_key_on_result = text_key_on_result ||
                           (item.output_index >= 0 && KeyType(query, item) == ValueType::kText);
    }
    const bool wrap =
        text_key_on_result && (query.branches.size() > 1 || query.branches[0]->distinct);
    if (wrap) {
      for (const OrderItem& item : query.order_by) {
        if (item.output_index < 0) {
          Fail("ORDER BY of a text result with SELECT DISTINCT must name result columns only",
               item.offset);
        }
      }
      Out("SELECT * FROM (");
      PrintBranches(query);
      Out(") AS bridge_sorted ORDER BY ");
    } else {
      PrintBranches(query);
      Out(" ORDER BY ");
    }
    for (std::size_t i = 0; i < query.order_by.size(); ++i) {
      const OrderItem& item = query.order_by[i];
      if (i > 0) Out(", ");
      const bool text = KeyType(query, item) == ValueType::kText;
      if (item.output_index < 0) {
        if (text) {
          PrintCollated(*item.expr);
        } else {
          PrintExpr(*item.expr);
        }
      } else if (!text) {
        Out(std::to_string(item.output_index + 1));
      } else if (wrap) {
        Out("bridge_sorted." + ResultName(query, item));
        Out(kBinaryCollation);
      } else {
        PrintCollated(*query.branches[0]->items[item.output_index].expr);
      }
      PrintDirection(item);
    }
  }

  std::string ResultName(const Query& query, const OrderItem& item) const {
    const std::string& name = query.columns[item.output_index].name;
    int same = 0;
    for (const OutputColumn& column : query.columns)
      same += base::SameText(column.name, name) ? 1 : 0;
    if (name.empty() || same != 1) {
      Fail("the ORDER BY key needs a result column with a name of its own", item.offset);
    }
    return name;
  }
};

}  // namespace

std::unique_ptr<SqlPrinter> MakePostgresPrinter(std::string_view text) {
  return std::make_unique<PostgresPrinter>(text);
}

}  // namespace platform::dbserver::bridge
