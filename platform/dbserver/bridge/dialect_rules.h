// DialectRules: the product semantics of one source dialect, applied by the analysis to
// every expression once its operands are analysed (and typed). Each rule rewrites a
// product construct into the engine-neutral kinds of sql_ast.h, or rejects it with a
// TranslateError naming it. The rules are stateless apart from the statement text they
// quote in errors.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/bridge/sql_ast.h"

namespace platform::dbserver::bridge {

class DialectRules {
 public:
  virtual ~DialectRules() = default;

  // A string literal.
  virtual ExprPtr Literal(ExprPtr literal) const = 0;
  // An unqualified name that may be a product keyword instead of a column (SYSDATE);
  // returns null when it is an ordinary column.
  virtual ExprPtr PseudoColumn(const Expr& column) const = 0;
  // Text concatenation over the already analysed operands of a whole '||' chain (Oracle).
  virtual ExprPtr Concatenation(std::vector<ExprPtr> operands, std::size_t offset) const = 0;
  // A binary arithmetic operator: + - * /.
  virtual ExprPtr Arithmetic(ExprPtr binary) const = 0;
  // A function call or a system variable (@@SPID).
  virtual ExprPtr Function(ExprPtr call) const = 0;
  // Where nulls go in an ORDER BY key that does not say.
  virtual bool NullsFirst(bool descending) const = 0;
  // The function that raises the product's error for a single-row subquery with more rows.
  virtual SessionFunction TooManyRows() const = 0;
  // Result column names as the product reports them.
  virtual std::string ColumnName(std::string_view written) const = 0;
};

std::unique_ptr<DialectRules> MakeOracleRules(std::string_view text);
std::unique_ptr<DialectRules> MakeMsSqlRules(std::string_view text);

}  // namespace platform::dbserver::bridge
