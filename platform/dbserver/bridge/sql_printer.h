// SqlPrinter: writes an analysed statement (engine-neutral kinds only) as one engine's
// text. The base class prints what both engines read alike; each engine's printer
// overrides the points where they differ (placeholders, functions, sorting, the
// single-row subquery check). One printer per statement; not shared between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

class SqlPrinter {
 public:
  virtual ~SqlPrinter() = default;

  // The engine text of `statement`. A parameter prints as the placeholder numbered by the
  // position of its name in `parameter_names` (compared without regard to case).
  // THROWS TranslateError where the engine cannot be given the product's meaning.
  std::string Print(const Statement& statement, const std::vector<std::string>& parameter_names);

 protected:
  explicit SqlPrinter(std::string_view text) : text_(text) {}

  // --- what the engines do differently -------------------------------------------------
  virtual std::string Placeholder(int number) const = 0;
  virtual std::string DoubleType() const = 0;
  virtual std::string SessionFunctionName(SessionFunction function) const = 0;
  // kCall of an engine-neutral function.
  virtual void PrintCall(const Expr& call) = 0;
  // A scalar subquery (kSubquery).
  virtual void PrintScalarSubquery(const Expr& subquery) = 0;
  // A query with its ORDER BY (the query is not empty of keys).
  virtual void PrintOrderedQuery(const Query& query) = 0;
  // The operands of < <= > >= and BETWEEN: both engines compare texts by their bytes only
  // when told so differently.
  virtual void PrintComparisonOperand(const Expr& operand, bool text_comparison) = 0;

  // --- shared pieces, for the engine printers -------------------------------------------
  void Out(std::string_view s) { out_ += s; }
  void PrintExpr(const Expr& expr) { PrintOperand(expr, 0, false); }
  void PrintOperand(const Expr& expr, int parent_level, bool right_of_non_associative);
  void PrintQuery(const Query& query);
  void PrintBranches(const Query& query);
  void PrintPlainCall(const std::string& name, const Expr& call);
  // What follows the select list: FROM, WHERE, GROUP BY, HAVING.
  void PrintSelectTail(const Select& select);
  // " DESC NULLS FIRST" and the like.
  void PrintDirection(const OrderItem& item);
  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const;
  static int Level(const Expr& expr);
  static bool IsTextComparison(const Expr& comparison);

 private:
  void PrintStatement(const Statement& statement);
  void PrintSelect(const Select& select);
  void PrintFromItem(const FromItem& item);
  void PrintList(const std::vector<ExprPtr>& list, std::size_t from = 0);
  void PrintParameter(const Expr& parameter);
  void PrintString(const std::string& value);

  std::string_view text_;
  const std::vector<std::string>* parameter_names_ = nullptr;
  std::string out_;
  int derived_count_ = 0;
};

std::unique_ptr<SqlPrinter> MakeSqlitePrinter(std::string_view text);
std::unique_ptr<SqlPrinter> MakePostgresPrinter(std::string_view text);

}  // namespace platform::dbserver::bridge
