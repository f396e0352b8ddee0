// The syntax tree of one statement, as the parser builds it and the dialect rules rewrite
// it. The parser fills the syntax; the analysis fills the resolved fields (sources, types)
// and replaces product constructs by the engine-neutral kinds at the end of ExprKind,
// which are the only ones the engine printers accept besides the plain SQL ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbserver/bridge/catalog.h"
#include "platform/dbserver/bridge/session_functions.h"
#include "platform/dbserver/bridge/translation.h"

namespace platform::dbserver::bridge {

struct Query;
struct Source;

// A quoted name reaches the tree only when it means the same as unquoted (the parser
// checks), so `text` can be printed unquoted.
struct Identifier {
  std::string text;  // as written, without quotes
  bool quoted = false;
  std::size_t offset = 0;
  bool Empty() const { return text.empty(); }
};

enum class ExprKind : std::uint8_t {
  // Parsed.
  kColumn,          // qualifier.name, maybe marked (+)
  kParameter,       // :name
  kString,          // 'value'
  kNumber,          // as written
  kNull,            // NULL
  kStar,            // * inside COUNT(*)
  kUnary,           // name is "-", "+" or "NOT"
  kBinary,          // name is the operator: AND OR = <> < <= > >= + - * / ||
  kFunction,        // name as written, args; distinct for COUNT(DISTINCT ..)
  kSystemVariable,  // @@name
  kIsNull,          // args[0] IS [NOT] NULL
  kIn,              // args[0] [NOT] IN (args[1..]) or IN (subquery)
  kBetween,         // args[0] [NOT] BETWEEN args[1] AND args[2]
  kExists,          // [NOT] EXISTS (subquery)
  kSubquery,        // (subquery) as a value
  // Made by the dialect rules.
  kConcat,       // args joined with the engines' '||' (null when any operand is null)
  kCall,         // engine-neutral function `name` (see the printers' function table)
  kCase,         // CASE WHEN args[0] THEN args[1] ... [ELSE args[last]] END
  kCastDouble,   // args[0] as a 64-bit floating-point number
  kSessionCall,  // a session function (session_functions.h)
};

struct Expr {
  ExprKind kind = ExprKind::kNull;
  std::size_t offset = 0;
  std::string name;
  std::string qualifier;  // kColumn
  std::string value;      // kString: the text; kNumber: as written
  bool outer_join_mark = false;
  bool negated = false;
  bool distinct = false;
  std::vector<std::unique_ptr<Expr>> args;
  std::unique_ptr<Query> subquery;

  // Filled by the analysis.
  ValueType type = ValueType::kUnknown;
  const Source* source = nullptr;  // kColumn of this query block or an enclosing one
  SessionFunction session = SessionFunction::kOraSessionId;  // kSessionCall
  // kSubquery: the products fail when it yields more than one row; the function that
  // raises the product's error where the engine would not.
  bool single_row_check = false;
  SessionFunction too_many_rows = SessionFunction::kOraTooManyRows;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class JoinType : std::uint8_t { kInner, kLeft, kRight, kCross };

struct FromItem {
  enum class Kind : std::uint8_t { kTable, kDerived, kJoin };
  Kind kind = Kind::kTable;
  std::size_t offset = 0;
  Identifier table;                       // kTable
  Identifier alias;                       // kTable, kDerived
  std::unique_ptr<Query> subquery;        // kDerived
  JoinType join_type = JoinType::kInner;  // kJoin
  std::unique_ptr<FromItem> left, right;  // kJoin
  ExprPtr on;                             // kJoin, not for kCross
  Source* source = nullptr;               // kTable, kDerived: filled by the analysis
};

// A table or derived table that a query block's names refer to.
struct Source {
  std::string name;   // upper case: the alias, or the table name without one
  std::string table;  // upper case table name; empty for a derived table
  FromItem* item = nullptr;
  const Query* derived = nullptr;
};

struct SelectItem {
  ExprPtr expr;  // null for * and t.*
  Identifier alias;
  bool star = false;
  std::string star_qualifier;
  std::size_t offset = 0;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
  bool nulls_explicit = false;  // NULLS FIRST / NULLS LAST written
  bool nulls_first = false;     // the order of nulls, written or the product's own
  std::size_t offset = 0;
  int output_index = -1;  // filled by the analysis: the result column the key names, or -1
};

struct Select {
  std::size_t offset = 0;
  bool distinct = false;
  std::vector<SelectItem> items;
  std::vector<std::unique_ptr<FromItem>> from;  // the comma list
  bool from_dual = false;                       // Oracle FROM DUAL: no FROM at all
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::vector<std::unique_ptr<Source>> sources;  // filled by the analysis
};

struct OutputColumn {
  std::string name;  // as the product reports it
  ValueType type = ValueType::kUnknown;
};

struct Query {
  std::size_t offset = 0;
  std::vector<std::unique_ptr<Select>> branches;  // joined by UNION [ALL]
  std::vector<bool> union_all;                    // between branch i and i + 1
  std::vector<OrderItem> order_by;
  std::vector<OutputColumn> columns;  // filled by the analysis
};

struct Statement {
  StatementKind kind = StatementKind::kSelect;
  std::unique_ptr<Query> query;             // kSelect; kInsert from a query
  Identifier table;                         // kInsert, kUpdate, kDelete
  Identifier alias;                         // kUpdate, kDelete
  std::vector<Identifier> columns;          // kInsert; the SET targets of kUpdate
  std::vector<ExprPtr> values;              // kInsert VALUES; the SET values of kUpdate
  ExprPtr where;                            // kUpdate, kDelete
  std::string setting_name, setting_value;  // kSessionSetting
  std::unique_ptr<Source> target;           // filled by the analysis
};

ExprPtr MakeExpr(ExprKind kind, std::size_t offset);

}  // namespace platform::dbserver::bridge
