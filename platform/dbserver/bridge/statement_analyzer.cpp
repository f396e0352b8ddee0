/*
 * Walks a parsed statement and rewrites it in place, block by block. For a query, each branch
 * first turns its FROM items into Source records, then has its ON conditions, select items, WHERE,
 * GROUP BY and HAVING analysed against them; the result columns are derived next, and ORDER BY
 * comes last because it may name those columns. Scopes are stack objects linked by parent
 * pointers, which is how a nested query finds the names around it. Expressions are moved into
 * AnalyzeExpr and come back, possibly as another node, so the caller must store the result.
 */
#include "platform/dbserver/bridge/statement_analyzer.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/dbserver/bridge/dialect_rules.h"
#include "platform/dbserver/bridge/outer_join_rule.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

using base::UpperCase;

// The names a query block sees: its own FROM items, then those of the enclosing blocks.
struct Scope {
  const Scope* parent = nullptr;
  std::vector<const Source*> sources;
};

// Where an expression stands; only an Oracle WHERE clause may hold (+).
enum class Place { kWhere, kJoinCondition, kOther };

// Matches kCall nodes with the exact upper-case name only; a kFunction node named SUM gives false,
// which is why AlwaysOneRow is asked after the subquery has been analysed.
bool IsAggregate(const Expr& expr) {
  if (expr.kind != ExprKind::kCall) return false;
  for (const char* name : {"SUM", "COUNT", "MIN", "MAX", "AVG"}) {
    if (expr.name == name) return true;
  }
  return false;
}

// Descends through args but not into a nested subquery, whose aggregates belong to that inner
// query. SUM(a) + 1 is true by way of its first argument.
bool HoldsAggregate(const Expr& expr) {
  if (IsAggregate(expr)) return true;
  for (const ExprPtr& arg : expr.args) {
    if (HoldsAggregate(*arg)) return true;
  }
  return false;
}

// A query that yields exactly one row whatever the data: aggregates without GROUP BY.
bool AlwaysOneRow(const Query& query) {
  if (query.branches.size() != 1) return false;
  const Select& select = *query.branches[0];
  if (!select.group_by.empty()) return false;
  for (const SelectItem& item : select.items) {
    // A single item without an aggregate, even a constant, gives false, which merely leaves the
    // single-row check on.
    if (item.star || !HoldsAggregate(*item.expr)) return false;
  }
  return true;
}

class Analyzer {
 public:
  Analyzer(Dialect dialect, const Catalog& catalog, std::string_view text)
      : dialect_(dialect),
        catalog_(catalog),
        text_(text),
        rules_(dialect == Dialect::kOracle ? MakeOracleRules(text) : MakeMsSqlRules(text)) {}

  void Run(Statement& statement) {
    switch (statement.kind) {
      case StatementKind::kSelect:
        AnalyzeQuery(*statement.query, nullptr);
        break;
      case StatementKind::kInsert:
        AnalyzeInsert(statement);
        break;
      case StatementKind::kUpdate:
      case StatementKind::kDelete:
        AnalyzeUpdateOrDelete(statement);
        break;
      case StatementKind::kCommit:
      case StatementKind::kRollback:
      case StatementKind::kSessionSetting:
        break;
    }
  }

 private:
  // Never returns, and callers count on it: Resolve, for one, uses the source right after the null
  // test that leads here.
  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw TranslateError(what, text_, offset);
  }

  std::unique_ptr<Source> TargetSource(const Statement& statement) {
    auto source = std::make_unique<Source>();
    source->table = UpperCase(statement.table.text);
    source->name = statement.alias.Empty() ? source->table : UpperCase(statement.alias.text);
    for (const Identifier& column : statement.columns) {
      if (catalog_.HasTable(source->table) && !catalog_.HasColumn(source->table, column.text)) {
        Fail("unknown column " + column.text + " of " + statement.table.text, column.offset);
      }
    }
    return source;
  }

  void AnalyzeInsert(Statement& statement) {
    statement.target = TargetSource(statement);
    // VALUES see no tables, so a column name there that is not a pseudo column finds no match in
    // Resolve and fails as unknown.
    const Scope none;
    for (ExprPtr& value : statement.values)
      value = AnalyzeExpr(std::move(value), none, Place::kOther);
    if (statement.query) {
      AnalyzeQuery(*statement.query, nullptr);
      // A star takes one entry in columns however many columns it stands for, so the counts can be
      // compared only without one.
      const bool star = HasStar(*statement.query);
      if (!star && statement.query->columns.size() != statement.columns.size()) {
        Fail("INSERT has " + std::to_string(statement.columns.size()) + " columns and its query " +
                 std::to_string(statement.query->columns.size()),
             statement.query->offset);
      }
    }
  }

  void AnalyzeUpdateOrDelete(Statement& statement) {
    statement.target = TargetSource(statement);
    Scope scope;
    scope.sources.push_back(statement.target.get());
    for (ExprPtr& value : statement.values)
      value = AnalyzeExpr(std::move(value), scope, Place::kOther);
    // kOther although this is a WHERE clause: only AnalyzeSelect calls RewriteOuterJoins, so a (+)
    // here must be refused, not let through.
    if (statement.where)
      statement.where = AnalyzeExpr(std::move(statement.where), scope, Place::kOther);
  }

  static bool HasStar(const Query& query) {
    for (const auto& branch : query.branches) {
      for (const SelectItem& item : branch->items) {
        if (item.star) return true;
      }
    }
    return false;
  }

  // --- queries --------------------------------------------------------------------------

  void AnalyzeQuery(Query& query, const Scope* parent) {
    for (auto& branch : query.branches) AnalyzeSelect(*branch, parent);
    OutputColumns(query);
    if (query.order_by.empty()) return;
    Scope scope = ScopeOf(*query.branches[0], parent);
    for (OrderItem& item : query.order_by) AnalyzeOrderItem(item, query, scope);
  }

  // Names come from the first branch alone. A type comes from the first branch that has one: if
  // the first gives kUnknown and the second kNumber, the column becomes kNumber and later branches
  // no longer change it.
  void OutputColumns(Query& query) {
    const Select& first = *query.branches[0];
    query.columns.clear();
    for (const SelectItem& item : first.items) {
      OutputColumn column;
      if (!item.alias.Empty()) {
        column.name = rules_->ColumnName(item.alias.text);
      } else if (item.expr && item.expr->kind == ExprKind::kColumn) {
        column.name = rules_->ColumnName(item.expr->name);
      }
      column.type = item.expr ? item.expr->type : ValueType::kUnknown;
      query.columns.push_back(std::move(column));
    }
    // Past this point items are matched by index and their expr is dereferenced, which a star in
    // any branch would make impossible.
    if (HasStar(query)) return;
    for (std::size_t b = 1; b < query.branches.size(); ++b) {
      const Select& branch = *query.branches[b];
      if (branch.items.size() != first.items.size()) {
        Fail("the queries of a UNION have different numbers of columns", branch.offset);
      }
      for (std::size_t i = 0; i < branch.items.size(); ++i) {
        if (query.columns[i].type == ValueType::kUnknown)
          query.columns[i].type = branch.items[i].expr->type;
      }
    }
  }

  // Tries three readings in turn: a result position, a result column's name, then an expression
  // over the first branch's tables. The first two set output_index; the last leaves it alone and
  // replaces the key by its analysed form.
  void AnalyzeOrderItem(OrderItem& item, const Query& query, const Scope& scope) {
    item.nulls_first = item.nulls_explicit ? item.nulls_first : rules_->NullsFirst(item.descending);
    const Expr& key = *item.expr;
    if (key.kind == ExprKind::kNumber) {
      const std::string& digits = key.value;
      const bool integer = digits.find_first_not_of("0123456789") == std::string::npos;
      // The length limit keeps std::stol in range. A key such as 1.5 or 123456 becomes position 0,
      // which the next test rejects.
      const long position = integer && digits.size() < 6 ? std::stol(digits) : 0;
      if (position < 1 || position > static_cast<long>(query.columns.size())) {
        Fail("ORDER BY position " + digits + " is not a result column", key.offset);
      }
      // Stored from zero: ORDER BY 2 gives 1, and the SQLite printer adds the one back.
      item.output_index = static_cast<int>(position - 1);
      return;
    }
    if (key.kind == ExprKind::kColumn && key.qualifier.empty() && !key.outer_join_mark) {
      int found = -1;
      // A result column takes precedence over a table column of the same name, and the whole list
      // is scanned so that a second match is noticed.
      for (std::size_t i = 0; i < query.columns.size(); ++i) {
        if (!base::SameText(query.columns[i].name, key.name)) continue;
        if (found >= 0) Fail("ORDER BY " + key.name + " names two result columns", key.offset);
        found = static_cast<int>(i);
      }
      if (found >= 0) {
        item.output_index = found;
        return;
      }
    }
    if (query.branches.size() > 1) {
      Fail("ORDER BY of a UNION must name a result column or give its position", key.offset);
    }
    // key refers to the node moved away here, so it must not be read after this statement.
    item.expr = AnalyzeExpr(std::move(item.expr), scope, Place::kOther);
  }

  // Collects raw pointers to objects that select.sources owns, so it must be called after
  // AddSources has run for every FROM item; a source added later would be invisible.
  Scope ScopeOf(const Select& select, const Scope* parent) {
    Scope scope;
    scope.parent = parent;
    for (const auto& source : select.sources) scope.sources.push_back(source.get());
    return scope;
  }

  // Flattens a join tree from left to right into select.sources and leaves in every leaf a pointer
  // to its Source, which CollectSources reads later.
  void AddSources(FromItem& item, Select& select, const Scope* parent) {
    if (item.kind == FromItem::Kind::kJoin) {
      AddSources(*item.left, select, parent);
      AddSources(*item.right, select, parent);
      return;
    }
    auto source = std::make_unique<Source>();
    source->item = &item;
    if (item.kind == FromItem::Kind::kDerived) {
      // A derived table sees the blocks around its query, not its neighbours in FROM.
      AnalyzeQuery(*item.subquery, parent);
      source->derived = item.subquery.get();
      source->name = UpperCase(item.alias.text);
    } else {
      source->table = UpperCase(item.table.text);
      source->name = item.alias.Empty() ? source->table : UpperCase(item.alias.text);
    }
    // Empty names, from derived tables without an alias, may occur several times. FROM t, t fails,
    // while FROM t a, t b passes, as the alias replaces the table name.
    if (!source->name.empty()) {
      for (const auto& other : select.sources) {
        if (other->name == source->name)
          Fail("the name " + source->name + " is used twice in FROM", item.offset);
      }
    }
    item.source = source.get();
    select.sources.push_back(std::move(source));
  }

  static void CollectSources(const FromItem& item, std::vector<const Source*>& out) {
    if (item.kind == FromItem::Kind::kJoin) {
      CollectSources(*item.left, out);
      CollectSources(*item.right, out);
    } else {
      out.push_back(item.source);
    }
  }

  // Works from the inner joins outwards. In (a JOIN b ON x) JOIN c ON y, x may use a and b, while
  // y may also use c. Conditions are resolved against the whole FROM list first, so that a name
  // from outside the join is found and then reported by CheckJoinReferences.
  void AnalyzeJoinConditions(FromItem& item, const Scope& scope) {
    if (item.kind != FromItem::Kind::kJoin) return;
    AnalyzeJoinConditions(*item.left, scope);
    AnalyzeJoinConditions(*item.right, scope);
    if (!item.on) return;
    item.on = AnalyzeExpr(std::move(item.on), scope, Place::kJoinCondition);
    std::vector<const Source*> inside;
    CollectSources(item, inside);
    CheckJoinReferences(*item.on, scope, inside);
  }

  // The products bind the names of an ON condition to the tables of its own join only.
  void CheckJoinReferences(const Expr& expr, const Scope& scope,
                           const std::vector<const Source*>& inside) const {
    if (expr.kind == ExprKind::kColumn && expr.source != nullptr) {
      bool local = false, joined = false;
      for (const Source* s : scope.sources) local = local || s == expr.source;
      for (const Source* s : inside) joined = joined || s == expr.source;
      // A source that is not in this block's scope belongs to an enclosing query, and such
      // correlated references are allowed.
      if (local && !joined) {
        Fail("the ON condition refers to " + expr.source->name + ", which is outside its join",
             expr.offset);
      }
    }
    for (const ExprPtr& arg : expr.args) CheckJoinReferences(*arg, scope, inside);
  }

  void AnalyzeSelect(Select& select, const Scope* parent) {
    for (auto& item : select.from) AddSources(*item, select, parent);
    const Scope scope = ScopeOf(select, parent);
    for (auto& item : select.from) AnalyzeJoinConditions(*item, scope);
    for (SelectItem& item : select.items) {
      if (item.star) {
        if (!item.star_qualifier.empty() &&
            FindSource(scope, item.star_qualifier, false) == nullptr) {
          Fail("unknown table or alias " + item.star_qualifier, item.offset);
        }
        continue;
      }
      item.expr = AnalyzeExpr(std::move(item.expr), scope, Place::kOther);
    }
    if (select.where) select.where = AnalyzeExpr(std::move(select.where), scope, Place::kWhere);
    for (ExprPtr& key : select.group_by) key = AnalyzeExpr(std::move(key), scope, Place::kOther);
    if (select.having) select.having = AnalyzeExpr(std::move(select.having), scope, Place::kOther);
    if (dialect_ == Dialect::kOracle) RewriteOuterJoins(select, text_);
  }

  // --- names ----------------------------------------------------------------------------

  const Source* FindSource(const Scope& scope, std::string_view name, bool outward) const {
    // Source names are stored in upper case, so an upper-cased key makes the match ignore case.
    // Walking from the inner block outwards lets an inner alias hide an outer one.
    const std::string key = UpperCase(name);
    for (const Scope* s = &scope; s != nullptr; s = outward ? s->parent : nullptr) {
      for (const Source* source : s->sources) {
        if (source->name == key) return source;
      }
    }
    return nullptr;
  }

  // Whether the source has the column; `known` tells whether the answer is certain.
  bool SourceHasColumn(const Source& source, std::string_view column, bool* known,
                       ValueType* type) const {
    if (source.derived != nullptr) {
      *known = !HasStar(*source.derived);
      for (const OutputColumn& c : source.derived->columns) {
        if (base::SameText(c.name, column)) {
          *type = c.type;
          return true;
        }
      }
      // If the derived table has a star, known is already false, and callers take this answer as
      // undecided instead of as an error.
      return false;
    }
    *known = catalog_.HasTable(source.table);
    *type = catalog_.ColumnType(source.table, column);
    return catalog_.HasColumn(source.table, column);
  }

  void Resolve(Expr& column, const Scope& scope) const {
    bool known = false;
    ValueType type = ValueType::kUnknown;
    if (!column.qualifier.empty()) {
      const Source* source = FindSource(scope, column.qualifier, true);
      if (source == nullptr) Fail("unknown table or alias " + column.qualifier, column.offset);
      if (!SourceHasColumn(*source, column.name, &known, &type) && known) {
        Fail("unknown column " + column.qualifier + "." + column.name, column.offset);
      }
      column.source = source;
      column.type = type;
      return;
    }
    // The nearest block with a match wins, so the same name in two blocks is no conflict; two
    // matches within one block are.
    for (const Scope* s = &scope; s != nullptr; s = s->parent) {
      const Source* found = nullptr;
      bool uncertain = false;
      for (const Source* source : s->sources) {
        ValueType t = ValueType::kUnknown;
        if (SourceHasColumn(*source, column.name, &known, &t)) {
          if (found != nullptr) Fail("column " + column.name + " is ambiguous", column.offset);
          found = source;
          type = t;
        } else if (!known) {
          uncertain = true;
        }
      }
      if (found != nullptr) {
        column.source = found;
        column.type = type;
        return;
      }
      // Searching on outwards could bind the name to an enclosing table although this block owns
      // it. The column gets no source here, and CheckJoinReferences passes over columns without
      // one.
      if (uncertain) return;  // left to the engine; its type stays unknown
    }
    Fail("unknown column " + column.name, column.offset);
  }

  // --- expressions ----------------------------------------------------------------------

  static void CollectConcatOperands(ExprPtr expr, std::vector<ExprPtr>& out) {
    // Flattens nested || from left to right, so (a || b) || c becomes a, b, c and Concatenation
    // receives the whole chain in one call. The order must be kept, since it is the order of the
    // resulting text.
    if (expr->kind == ExprKind::kBinary && expr->name == "||") {
      CollectConcatOperands(std::move(expr->args[0]), out);
      CollectConcatOperands(std::move(expr->args[1]), out);
    } else {
      out.push_back(std::move(expr));
    }
  }

  void AnalyzeSubquery(Query& query, const Scope& scope, std::size_t offset) {
    AnalyzeQuery(query, &scope);
    if (HasStar(query) || query.columns.size() != 1)
      Fail("the subquery must return one column", offset);
  }

  // Takes ownership of the node and returns the one to use in its place, often the same. Arguments
  // are analysed before the dialect rules see their parent, so the rules find the inferred types
  // already set below it. place is handed down to arguments, while a subquery starts afresh with
  // its own clauses.
  ExprPtr AnalyzeExpr(ExprPtr expr, const Scope& scope, Place place) {
    switch (expr->kind) {
      case ExprKind::kColumn: {
        if (expr->qualifier.empty()) {
          // Asked before Resolve and only for unqualified names, so a pseudo column takes
          // precedence over a table column of the same name.
          if (ExprPtr keyword = rules_->PseudoColumn(*expr)) {
            if (expr->outer_join_mark) Fail("(+) must follow a column", expr->offset);
            return keyword;
          }
        }
        if (expr->outer_join_mark && place == Place::kJoinCondition) {
          Fail("(+) cannot be used in the condition of an ANSI join", expr->offset);
        }
        if (expr->outer_join_mark && place != Place::kWhere) {
          Fail("(+) is allowed only in the WHERE clause", expr->offset);
        }
        Resolve(*expr, scope);
        return expr;
      }
      case ExprKind::kString:
        expr->type = ValueType::kText;
        return rules_->Literal(std::move(expr));
      case ExprKind::kNumber:
        expr->type = ValueType::kNumber;
        return expr;
      case ExprKind::kParameter:
      case ExprKind::kNull:
      case ExprKind::kStar:
        return expr;
      case ExprKind::kUnary:
        expr->args[0] = AnalyzeExpr(std::move(expr->args[0]), scope, place);
        if (expr->name != "NOT") expr->type = ValueType::kNumber;
        return expr;
      case ExprKind::kBinary: {
        if (expr->name == "||") {
          std::vector<ExprPtr> operands;
          const std::size_t offset = expr->offset;
          CollectConcatOperands(std::move(expr), operands);
          for (ExprPtr& operand : operands) operand = AnalyzeExpr(std::move(operand), scope, place);
          return rules_->Concatenation(std::move(operands), offset);
        }
        for (ExprPtr& arg : expr->args) arg = AnalyzeExpr(std::move(arg), scope, place);
        const std::string& op = expr->name;
        if (op == "+" || op == "-" || op == "*" || op == "/")
          return rules_->Arithmetic(std::move(expr));
        return expr;
      }
      case ExprKind::kFunction:
      case ExprKind::kSystemVariable:
        for (ExprPtr& arg : expr->args) arg = AnalyzeExpr(std::move(arg), scope, place);
        return rules_->Function(std::move(expr));
      case ExprKind::kIsNull:
      case ExprKind::kBetween:
        for (ExprPtr& arg : expr->args) arg = AnalyzeExpr(std::move(arg), scope, place);
        return expr;
      case ExprKind::kIn:
        for (ExprPtr& arg : expr->args) arg = AnalyzeExpr(std::move(arg), scope, place);
        if (expr->subquery) AnalyzeSubquery(*expr->subquery, scope, expr->offset);
        return expr;
      case ExprKind::kExists:
        // EXISTS asks only whether there are rows, so a star or several columns are fine and the
        // one-column test is skipped.
        AnalyzeQuery(*expr->subquery, &scope);
        return expr;
      case ExprKind::kSubquery:
        AnalyzeSubquery(*expr->subquery, scope, expr->offset);
        expr->type = expr->subquery->columns[0].type;
        // Set for (SELECT x FROM t), cleared for (SELECT MAX(x) FROM t) when MAX has become a
        // kCall. When set, the SQLite printer wraps the subquery in a COUNT(*) test that calls
        // too_many_rows.
        expr->single_row_check = !AlwaysOneRow(*expr->subquery);
        expr->too_many_rows = rules_->TooManyRows();
        return expr;
      case ExprKind::kConcat:
      case ExprKind::kCall:
      case ExprKind::kCase:
      case ExprKind::kCastDouble:
      case ExprKind::kSessionCall:
        return expr;
    }
    return expr;
  }

  Dialect dialect_;
  const Catalog& catalog_;
  std::string_view text_;
  std::unique_ptr<DialectRules> rules_;
};

}  // namespace

// If this throws, the statement may be half rewritten, with an expression already moved out and
// not put back, so it must be discarded.
void AnalyzeStatement(Statement& statement, Dialect dialect, const Catalog& catalog,
                      std::string_view text) {
  Analyzer(dialect, catalog, text).Run(statement);
}

}  // namespace platform::dbserver::bridge
