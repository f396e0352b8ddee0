/*
 * Builds the syntax tree of one statement by recursive descent over a token list made up front.
 * Run picks the statement form from the first words; the statement methods fill a Statement and
 * call down to the query and expression methods, which call back up for subqueries and
 * parenthesized expressions. All share tokens_ and the position pos_, which Take moves forward and
 * nothing moves back, so choices are made by peeking before taking. Syntax outside the supported
 * subset or the chosen dialect ends in a TranslateError at its offset, with no recovery. Resolved
 * sources and types are left unset.
 */
#include "platform/dbserver/bridge/sql_parser.h"

#include <initializer_list>

#include "platform/base/text.h"
#include "platform/dbserver/bridge/sql_lexer.h"
#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {

ExprPtr MakeExpr(ExprKind kind, std::size_t offset) {
  auto expr = std::make_unique<Expr>();
  expr->kind = kind;
  expr->offset = offset;
  return expr;
}

namespace {

// Words that end an expression or a list, so they are never taken as an alias or a name.
constexpr std::string_view kReserved[] = {
    "ALL",   "AND",    "AS",    "ASC",      "BETWEEN", "BY",    "CASE",   "CONNECT",
    "CROSS", "DELETE", "DESC",  "DISTINCT", "ELSE",    "END",   "EXCEPT", "EXISTS",
    "FROM",  "FULL",   "GROUP", "HAVING",   "IN",      "INNER", "INSERT", "INTERSECT",
    "INTO",  "IS",     "JOIN",  "LEFT",     "LIKE",    "MINUS", "NOT",    "NULL",
    "ON",    "OR",     "ORDER", "OUTER",    "PRIOR",   "RIGHT", "SELECT", "SET",
    "START", "THEN",   "UNION", "UPDATE",   "VALUES",  "WHEN",  "WHERE",  "WITH",
};

bool IsReservedWord(std::string_view word) {
  for (std::string_view r : kReserved) {
    if (base::SameText(word, r)) return true;
  }
  return false;
}

class Parser {
 public:
  Parser(Dialect dialect, std::string_view text)
      : dialect_(dialect), text_(text), tokens_(Tokenize(text)) {}

  Statement Run() {
    Statement statement = ParseStatementBody();
    // A statement must use up all tokens; text left over, such as the UNION in `... ORDER BY a
    // UNION SELECT ...`, is rejected here and not silently dropped.
    if (IsOp(Peek(), ";")) Fail("';' after the statement is not supported", Peek().offset);
    if (Peek().kind != TokenKind::kEnd) Fail("unexpected " + Describe(Peek()), Peek().offset);
    return statement;
  }

 private:
  bool oracle() const { return dialect_ == Dialect::kOracle; }

  // --- tokens ---------------------------------------------------------------------------

  const Token& Peek(std::size_t ahead = 0) const {
    const std::size_t i = pos_ + ahead;
    // Looking past the end yields the kEnd token again, so Peek(1) and Peek(2) need no check near
    // the end.
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& Take() {
    const Token& token = Peek();
    // Stays on the kEnd token once it is reached. The returned reference remains valid after the
    // step because tokens_ is not changed after construction; callers rely on that when they use a
    // token after taking it.
    if (pos_ < tokens_.size() - 1) ++pos_;
    return token;
  }
  static bool IsWord(const Token& token, std::string_view word) {
    // A quoted identifier has another kind, so `"SELECT"` in quotes does not act as a keyword.
    return token.kind == TokenKind::kIdentifier && base::SameText(token.text, word);
  }
  static bool IsOp(const Token& token, std::string_view op) {
    return token.kind == TokenKind::kOperator && token.text == op;
  }
  bool AcceptWord(std::string_view word) {
    if (!IsWord(Peek(), word)) return false;
    Take();
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!IsOp(Peek(), op)) return false;
    Take();
    return true;
  }
  void ExpectWord(std::string_view word) {
    if (!AcceptWord(word)) Fail(std::string(word) + " expected", Peek().offset);
  }
  void ExpectOp(std::string_view op) {
    if (!AcceptOp(op)) Fail("'" + std::string(op) + "' expected", Peek().offset);
  }

  static std::string Describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::kEnd:
        return "end of text";
      case TokenKind::kString:
        return "string '" + token.text + "'";
      case TokenKind::kParameter:
        return "parameter :" + token.text;
      default:
        return "'" + token.text + "'";
    }
  }

  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw TranslateError(what, text_, offset);
  }
  [[noreturn]] void Unsupported(const std::string& construct, std::size_t offset) const {
    Fail(construct + " is not supported", offset);
  }
  [[noreturn]] void NotInDialect(const std::string& construct, std::size_t offset) const {
    Fail(construct + " is not " + DialectName(dialect_) + " syntax", offset);
  }

  // A name: an identifier that is no reserved word, or a quoted identifier.
  bool AtName(std::size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    if (token.kind == TokenKind::kQuotedIdentifier) return true;
    return token.kind == TokenKind::kIdentifier && !IsReservedWord(token.text);
  }
  Identifier TakeName(const char* what) {
    const Token& token = Peek();
    if (!AtName()) Fail(std::string(what) + " expected", token.offset);
    Take();
    if (token.kind == TokenKind::kQuotedIdentifier) CheckQuotedName(token);
    return Identifier{token.text, token.kind == TokenKind::kQuotedIdentifier, token.offset};
  }

  // A quoted name is taken only where it names what the unquoted name would (Oracle: upper
  // case; SQL Server: any case), because the engines fold unquoted names differently from
  // the products and a quoted name would then miss the table or column.
  void CheckQuotedName(const Token& token) const {
    // The token kind is the same for both quote styles, so the opening character is looked up in
    // the text; the offset points at it.
    if (oracle() && text_[token.offset] == '[') NotInDialect("a [bracketed] name", token.offset);
    // The first character must be a letter; later ones may also be digits, `_`, `$` or `#`.
    // `"Emp"` passes for SQL Server and fails for Oracle because of its lower-case letters, and
    // `"2X"` fails in both.
    bool regular = !token.text.empty() && ((token.text[0] >= 'A' && token.text[0] <= 'Z') ||
                                           (token.text[0] >= 'a' && token.text[0] <= 'z'));
    for (char c : token.text) {
      const bool upper = c >= 'A' && c <= 'Z';
      const bool lower = c >= 'a' && c <= 'z';
      const bool other = (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
      regular = regular && (upper || other || (lower && !oracle()));
    }
    if (!regular || IsReservedWord(token.text)) {
      Unsupported("the quoted name \"" + token.text + "\"", token.offset);
    }
  }

  // --- statements -----------------------------------------------------------------------

  Statement ParseStatementBody() {
    const Token& first = Peek();
    Statement statement;
    // SELECT is only peeked at, because ParseSelect takes the word itself; INSERT, UPDATE and
    // DELETE are taken here and their methods start behind the verb.
    if (IsWord(first, "SELECT")) {
      statement.kind = StatementKind::kSelect;
      statement.query = ParseQuery();
    } else if (AcceptWord("INSERT")) {
      ParseInsert(statement);
    } else if (AcceptWord("UPDATE")) {
      ParseUpdate(statement);
    } else if (AcceptWord("DELETE")) {
      ParseDelete(statement);
    } else if (AcceptWord("COMMIT")) {
      statement.kind = StatementKind::kCommit;
      AcceptWord("WORK");
    } else if (AcceptWord("ROLLBACK")) {
      statement.kind = StatementKind::kRollback;
      AcceptWord("WORK");
    } else if (IsWord(first, "ALTER") && IsWord(Peek(1), "SESSION")) {
      ParseAlterSession(statement);
    } else if (first.kind == TokenKind::kEnd) {
      Fail("empty statement", first.offset);
    } else if (IsOp(first, "(")) {
      Unsupported("a parenthesized query", first.offset);
    } else {
      Unsupported("the statement " + Describe(first), first.offset);
    }
    return statement;
  }

  void ParseInsert(Statement& statement) {
    statement.kind = StatementKind::kInsert;
    if (!AcceptWord("INTO") && oracle()) Fail("INTO expected", Peek().offset);
    statement.table = TakeTableName();
    if (!IsOp(Peek(), "(")) Unsupported("INSERT without a column list", Peek().offset);
    Take();
    do {
      statement.columns.push_back(TakeColumnName());
    } while (AcceptOp(","));
    ExpectOp(")");
    if (AcceptWord("VALUES")) {
      // Remembers the '(' of the value list so that a count mismatch is reported there. `INSERT
      // ... SELECT` gets no such count check in this method.
      const std::size_t at = Peek().offset;
      ExpectOp("(");
      do {
        statement.values.push_back(ParseExpr());
      } while (AcceptOp(","));
      ExpectOp(")");
      if (statement.values.size() != statement.columns.size()) {
        Fail("INSERT has " + std::to_string(statement.columns.size()) + " columns and " +
                 std::to_string(statement.values.size()) + " values",
             at);
      }
    } else if (IsWord(Peek(), "SELECT")) {
      statement.query = ParseQuery();
    } else {
      Fail("VALUES or SELECT expected", Peek().offset);
    }
  }

  void ParseUpdate(Statement& statement) {
    statement.kind = StatementKind::kUpdate;
    statement.table = TakeTableName();
    if (AtName()) statement.alias = TakeName("alias");
    ExpectWord("SET");
    do {
      // Each turn pushes one target and one value, so columns[i] is set to values[i] and both
      // lists have the same length.
      statement.columns.push_back(TakeColumnName());
      ExpectOp("=");
      statement.values.push_back(ParseExpr());
    } while (AcceptOp(","));
    if (IsWord(Peek(), "FROM")) Unsupported("UPDATE ... FROM", Peek().offset);
    if (AcceptWord("WHERE")) statement.where = ParseExpr();
  }

  void ParseDelete(Statement& statement) {
    statement.kind = StatementKind::kDelete;
    AcceptWord("FROM");
    statement.table = TakeTableName();
    if (AtName()) statement.alias = TakeName("alias");
    if (IsWord(Peek(), "FROM")) Unsupported("DELETE ... FROM", Peek().offset);
    if (AcceptWord("WHERE")) statement.where = ParseExpr();
  }

  void ParseAlterSession(Statement& statement) {
    const std::size_t at = Peek().offset;
    if (!oracle()) NotInDialect("ALTER SESSION", at);
    Take();
    Take();
    ExpectWord("SET");
    const Identifier name = TakeName("setting name");
    ExpectOp("=");
    const Token& value = Peek();
    if (value.kind != TokenKind::kString && value.kind != TokenKind::kIdentifier &&
        value.kind != TokenKind::kNumber) {
      Fail("setting value expected", value.offset);
    }
    Take();
    statement.kind = StatementKind::kSessionSetting;
    // The name is folded to upper case, the value kept as its token holds it: a string without its
    // quotes, a word in its written case.
    statement.setting_name = base::UpperCase(name.text);
    statement.setting_value = value.text;
  }

  Identifier TakeTableName() {
    Identifier name = TakeName("table name");
    if (IsOp(Peek(), ".")) Unsupported("a name with an owner or database", name.offset);
    return name;
  }

  Identifier TakeColumnName() {
    Identifier name = TakeName("column name");
    if (IsOp(Peek(), ".")) Unsupported("a qualified column name here", name.offset);
    return name;
  }

  // --- queries --------------------------------------------------------------------------

  std::unique_ptr<Query> ParseQuery() {
    auto query = std::make_unique<Query>();
    query->offset = Peek().offset;
    query->branches.push_back(ParseSelect());
    for (;;) {
      if (AcceptWord("UNION")) {
        // Pushes one flag for each UNION, so union_all stays one entry shorter than branches; `a
        // UNION ALL b UNION c` gives {true, false}.
        query->union_all.push_back(AcceptWord("ALL"));
        if (!IsWord(Peek(), "SELECT")) Fail("SELECT expected", Peek().offset);
        query->branches.push_back(ParseSelect());
        continue;
      }
      for (const char* op : {"INTERSECT", "MINUS", "EXCEPT"}) {
        if (IsWord(Peek(), op)) Unsupported(op, Peek().offset);
      }
      break;
    }
    // Read once behind the last branch, so the keys belong to the whole union and not to its final
    // SELECT.
    if (AcceptWord("ORDER")) {
      ExpectWord("BY");
      do {
        query->order_by.push_back(ParseOrderItem());
      } while (AcceptOp(","));
    }
    return query;
  }

  OrderItem ParseOrderItem() {
    OrderItem item;
    item.offset = Peek().offset;
    item.expr = ParseExpr();
    if (AcceptWord("DESC")) {
      item.descending = true;
    } else {
      AcceptWord("ASC");
    }
    if (IsWord(Peek(), "NULLS")) {
      if (!oracle()) NotInDialect("NULLS FIRST/LAST", Peek().offset);
      Take();
      item.nulls_explicit = true;
      if (AcceptWord("FIRST")) {
        item.nulls_first = true;
      } else {
        ExpectWord("LAST");
      }
    }
    return item;
  }

  std::unique_ptr<Select> ParseSelect() {
    auto select = std::make_unique<Select>();
    select->offset = Peek().offset;
    ExpectWord("SELECT");
    if (AcceptWord("DISTINCT") || (oracle() && AcceptWord("UNIQUE"))) {
      select->distinct = true;
    } else {
      AcceptWord("ALL");
    }
    // TOP is not in kReserved, so without this test it would be parsed as a column name.
    if (!oracle() && IsWord(Peek(), "TOP")) Unsupported("TOP", Peek().offset);
    do {
      select->items.push_back(ParseSelectItem());
    } while (AcceptOp(","));
    if (AcceptWord("FROM")) {
      ParseFromList(*select);
    } else if (oracle()) {
      Fail("FROM expected", Peek().offset);
    }
    if (IsWord(Peek(), "INTO")) Unsupported("SELECT ... INTO", Peek().offset);
    if (AcceptWord("WHERE")) select->where = ParseExpr();
    // CONNECT and START are reserved, which keeps them from being taken as a table alias before
    // this test sees them.
    for (const char* word : {"CONNECT", "START"}) {
      if (IsWord(Peek(), word)) Unsupported("a hierarchical query", Peek().offset);
    }
    if (AcceptWord("GROUP")) {
      ExpectWord("BY");
      do {
        select->group_by.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    if (AcceptWord("HAVING")) select->having = ParseExpr();
    return select;
  }

  SelectItem ParseSelectItem() {
    SelectItem item;
    item.offset = Peek().offset;
    if (AcceptOp("*")) {
      item.star = true;
      return item;
    }
    // Three tokens are needed to tell `t.*` from `t.a`, and nothing may be taken before the choice
    // because ParseExpr must start at `t`.
    if (AtName() && IsOp(Peek(1), ".") && IsOp(Peek(2), "*")) {
      item.star = true;
      item.star_qualifier = TakeName("name").text;
      Take();
      Take();
      return item;
    }
    item.expr = ParseExpr();
    if (AcceptWord("AS")) {
      item.alias = TakeName("alias");
    } else if (AtName()) {
      item.alias = TakeName("alias");
    } else if (Peek().kind == TokenKind::kString) {
      Unsupported("a quoted column alias", Peek().offset);
    }
    return item;
  }

  void ParseFromList(Select& select) {
    do {
      select.from.push_back(ParseFromItem());
    } while (AcceptOp(","));
    // DUAL is dropped just where it is the sole item, unquoted and without an alias. `FROM dual,
    // emp` and `FROM dual d` keep it as an ordinary table.
    if (oracle() && select.from.size() == 1 && select.from[0]->kind == FromItem::Kind::kTable &&
        !select.from[0]->table.quoted && base::SameText(select.from[0]->table.text, "DUAL") &&
        select.from[0]->alias.Empty()) {
      select.from.clear();
      select.from_dual = true;
    }
  }

  // Joins nest to the left: each finished join becomes the left side of the next, so `a JOIN b ON
  // p LEFT JOIN c ON q` gives ((a, b), c) with q on the outer node.
  std::unique_ptr<FromItem> ParseFromItem() {
    std::unique_ptr<FromItem> item = ParseTablePrimary();
    for (;;) {
      const std::size_t at = Peek().offset;
      JoinType type;
      if (AcceptWord("JOIN")) {
        type = JoinType::kInner;
      } else if (AcceptWord("INNER")) {
        ExpectWord("JOIN");
        type = JoinType::kInner;
      } else if (AcceptWord("LEFT")) {
        AcceptWord("OUTER");
        ExpectWord("JOIN");
        type = JoinType::kLeft;
      } else if (AcceptWord("RIGHT")) {
        AcceptWord("OUTER");
        ExpectWord("JOIN");
        type = JoinType::kRight;
      } else if (AcceptWord("CROSS")) {
        ExpectWord("JOIN");
        type = JoinType::kCross;
      } else if (IsWord(Peek(), "FULL")) {
        Unsupported("FULL OUTER JOIN", at);
      } else if (IsWord(Peek(), "NATURAL")) {
        Unsupported("NATURAL JOIN", at);
      } else {
        return item;
      }
      auto join = std::make_unique<FromItem>();
      join->kind = FromItem::Kind::kJoin;
      join->offset = at;
      join->join_type = type;
      join->left = std::move(item);
      join->right = ParseTablePrimary();
      if (type != JoinType::kCross) {
        if (IsWord(Peek(), "USING")) Unsupported("JOIN ... USING", Peek().offset);
        ExpectWord("ON");
        join->on = ParseExpr();
      }
      item = std::move(join);
    }
  }

  std::unique_ptr<FromItem> ParseTablePrimary() {
    auto item = std::make_unique<FromItem>();
    item->offset = Peek().offset;
    if (AcceptOp("(")) {
      // A '(' in FROM is taken as a derived table and must open a SELECT; the subquery is parsed
      // by the same methods as the outer query, ORDER BY included.
      if (!IsWord(Peek(), "SELECT")) Unsupported("a parenthesized join", item->offset);
      item->kind = FromItem::Kind::kDerived;
      item->subquery = ParseQuery();
      ExpectOp(")");
    } else {
      item->kind = FromItem::Kind::kTable;
      item->table = TakeTableName();
    }
    if (IsWord(Peek(), "AS")) {
      if (oracle()) NotInDialect("AS before a table alias", Peek().offset);
      Take();
      item->alias = TakeName("alias");
    } else if (AtName()) {
      item->alias = TakeName("alias");
    }
    return item;
  }

  // --- expressions ----------------------------------------------------------------------

  ExprPtr ParseExpr() { return ParseOr(); }

  ExprPtr Binary(std::string op, ExprPtr left, ExprPtr right, std::size_t offset) {
    ExprPtr expr = MakeExpr(ExprKind::kBinary, offset);
    expr->name = std::move(op);
    expr->args.push_back(std::move(left));
    expr->args.push_back(std::move(right));
    return expr;
  }

  // The loosest of the expression levels, followed by AND, NOT, predicate, additive,
  // multiplicative, unary and primary. An operand is read by the next tighter level, so `a OR b
  // AND c` becomes OR(a, AND(b, c)), and the loop groups `a OR b OR c` as OR(OR(a, b), c).
  ExprPtr ParseOr() {
    ExprPtr left = ParseAnd();
    while (IsWord(Peek(), "OR")) {
      const std::size_t at = Take().offset;
      left = Binary("OR", std::move(left), ParseAnd(), at);
    }
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (IsWord(Peek(), "AND")) {
      const std::size_t at = Take().offset;
      left = Binary("AND", std::move(left), ParseNot(), at);
    }
    return left;
  }

  ExprPtr ParseNot() {
    // NOT EXISTS is left to ParseExists, which stores it as the negated flag. A NOT taken here
    // covers a whole predicate: `NOT a = b` becomes NOT(=(a, b)). The recursion accepts repeated
    // NOTs.
    if (IsWord(Peek(), "NOT") && !IsWord(Peek(1), "EXISTS")) {
      const std::size_t at = Take().offset;
      ExprPtr expr = MakeExpr(ExprKind::kUnary, at);
      expr->name = "NOT";
      expr->args.push_back(ParseNot());
      return expr;
    }
    return ParsePredicate();
  }

  // Reads an operand and at most one comparison or test behind it. With neither, the bare operand
  // is returned, which is how plain values pass through ParseExpr. `a = b = c` is not chained: the
  // second '=' is left to the caller.
  ExprPtr ParsePredicate() {
    ExprPtr left = ParseAdditive();
    const Token& token = Peek();
    if (token.kind == TokenKind::kOperator) {
      std::string op = token.text;
      if (op == "*=" || op == "=*") Unsupported("the " + op + " outer join", token.offset);
      if (op == "^=" && !oracle()) NotInDialect("'^='", token.offset);
      if (op == "!=" || op == "^=") op = "<>";
      if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
        Take();
        // ANY and SOME are not reserved, so without this test `= ANY (...)` would be parsed as a
        // function call.
        for (const char* word : {"ANY", "ALL", "SOME"}) {
          if (IsWord(Peek(), word))
            Unsupported(std::string("a comparison with ") + word, Peek().offset);
        }
        return Binary(op, std::move(left), ParseAdditive(), token.offset);
      }
      return left;
    }
    const std::size_t at = token.offset;
    if (AcceptWord("IS")) {
      ExprPtr expr = MakeExpr(ExprKind::kIsNull, at);
      expr->negated = AcceptWord("NOT");
      ExpectWord("NULL");
      expr->args.push_back(std::move(left));
      return expr;
    }
    bool negated = false;
    // NOT is taken only with one of these words behind it; otherwise it stays unread. The node's
    // offset was saved earlier and so points at NOT when it is written.
    if (IsWord(Peek(), "NOT") &&
        (IsWord(Peek(1), "IN") || IsWord(Peek(1), "BETWEEN") || IsWord(Peek(1), "LIKE"))) {
      Take();
      negated = true;
    }
    if (AcceptWord("IN")) {
      ExprPtr expr = MakeExpr(ExprKind::kIn, at);
      expr->negated = negated;
      expr->args.push_back(std::move(left));
      ExpectOp("(");
      // args[0] is the tested value in both forms. With a subquery it is the sole argument; with a
      // list the members follow, so `x IN (1, 2)` has three arguments.
      if (IsWord(Peek(), "SELECT")) {
        expr->subquery = ParseQuery();
      } else {
        do {
          expr->args.push_back(ParseAdditive());
        } while (AcceptOp(","));
      }
      ExpectOp(")");
      return expr;
    }
    if (AcceptWord("BETWEEN")) {
      ExprPtr expr = MakeExpr(ExprKind::kBetween, at);
      expr->negated = negated;
      expr->args.push_back(std::move(left));
      // The bounds are read at the additive level, which stops at AND. In `x BETWEEN 1 AND 2 AND y
      // = 3` the first AND separates the bounds and the second goes back to ParseAnd.
      expr->args.push_back(ParseAdditive());
      ExpectWord("AND");
      expr->args.push_back(ParseAdditive());
      return expr;
    }
    if (IsWord(Peek(), "LIKE")) Unsupported("LIKE", at);
    return left;
  }

  // `||` shares the level of + and -, and grouping is from the left: `a || b + c` becomes +(||(a,
  // b), c).
  ExprPtr ParseAdditive() {
    ExprPtr left = ParseMultiplicative();
    for (;;) {
      const Token& token = Peek();
      if (IsOp(token, "||") && !oracle()) NotInDialect("'||'", token.offset);
      if (!IsOp(token, "+") && !IsOp(token, "-") && !IsOp(token, "||")) return left;
      Take();
      left = Binary(token.text, std::move(left), ParseMultiplicative(), token.offset);
    }
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    for (;;) {
      const Token& token = Peek();
      if (IsOp(token, "%")) Unsupported("'%'", token.offset);
      if (!IsOp(token, "*") && !IsOp(token, "/")) return left;
      Take();
      left = Binary(token.text, std::move(left), ParseUnary(), token.offset);
    }
  }

  // A sign binds tighter than * and /, so `-a * b` becomes *(-(a), b). The lexer gives numbers no
  // sign, so `-5` is a unary node over the number 5.
  ExprPtr ParseUnary() {
    const Token& token = Peek();
    if (IsOp(token, "-") || IsOp(token, "+")) {
      Take();
      ExprPtr expr = MakeExpr(ExprKind::kUnary, token.offset);
      expr->name = token.text;
      expr->args.push_back(ParseUnary());
      return expr;
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    const Token& token = Peek();
    switch (token.kind) {
      case TokenKind::kNumber: {
        Take();
        ExprPtr expr = MakeExpr(ExprKind::kNumber, token.offset);
        expr->value = token.text;
        return expr;
      }
      case TokenKind::kString: {
        Take();
        ExprPtr expr = MakeExpr(ExprKind::kString, token.offset);
        expr->value = token.text;
        return expr;
      }
      case TokenKind::kParameter: {
        Take();
        ExprPtr expr = MakeExpr(ExprKind::kParameter, token.offset);
        expr->name = token.text;
        return expr;
      }
      case TokenKind::kSystemVariable: {
        if (oracle()) NotInDialect("@@" + token.text, token.offset);
        Take();
        ExprPtr expr = MakeExpr(ExprKind::kSystemVariable, token.offset);
        expr->name = token.text;
        return expr;
      }
      // Unsupported and Fail do not return, so these cases need no break and cannot fall into the
      // next one.
      case TokenKind::kVariable:
        Unsupported("the variable @" + token.text, token.offset);
      case TokenKind::kOuterJoinMark:
        Fail("(+) must follow a column", token.offset);
      case TokenKind::kOperator:
        if (IsOp(token, "(")) return ParseParenthesized();
        Fail("unexpected " + Describe(token), token.offset);
      case TokenKind::kEnd:
        Fail("unexpected end of text", token.offset);
      case TokenKind::kIdentifier:
      case TokenKind::kQuotedIdentifier:
        break;
    }
    if (token.kind == TokenKind::kIdentifier) {
      if (IsWord(token, "NULL")) {
        Take();
        return MakeExpr(ExprKind::kNull, token.offset);
      }
      // NOT arrives here when ParseNot has seen EXISTS behind it. In another operand position, as
      // in `a = NOT b`, ParseExists fails with "EXISTS expected".
      if (IsWord(token, "NOT") || IsWord(token, "EXISTS")) return ParseExists();
      if (IsWord(token, "CASE")) Unsupported("CASE", token.offset);
      if (IsWord(token, "CAST") && IsOp(Peek(1), "(")) Unsupported("CAST", token.offset);
      // Must follow the tests above: NULL, NOT, EXISTS and CASE are in kReserved too and would be
      // refused before their own handling.
      if (IsReservedWord(token.text)) Fail("unexpected " + Describe(token), token.offset);
      // An unquoted name is a function call just when '(' follows. `x(+)` is not one, because the
      // lexer delivers the mark as a single token, and SYSDATE without parentheses becomes a
      // column node.
      if (IsOp(Peek(1), "(")) return ParseFunction();
    }
    return ParseColumn();
  }

  ExprPtr ParseParenthesized() {
    const std::size_t at = Take().offset;
    if (IsWord(Peek(), "SELECT")) {
      ExprPtr expr = MakeExpr(ExprKind::kSubquery, at);
      expr->subquery = ParseQuery();
      ExpectOp(")");
      return expr;
    }
    // Returns the inner expression without a node for the parentheses. The grouping lives on in
    // the tree's shape alone: `(a + b) * c` is *(+(a, b), c), so code that writes the tree out
    // must add parentheses where precedence needs them.
    ExprPtr inner = ParseExpr();
    if (IsOp(Peek(), ",")) Unsupported("a list of values here", Peek().offset);
    ExpectOp(")");
    return inner;
  }

  ExprPtr ParseExists() {
    const std::size_t at = Peek().offset;
    ExprPtr expr = MakeExpr(ExprKind::kExists, at);
    expr->negated = AcceptWord("NOT");
    ExpectWord("EXISTS");
    ExpectOp("(");
    if (!IsWord(Peek(), "SELECT")) Fail("SELECT expected", Peek().offset);
    expr->subquery = ParseQuery();
    ExpectOp(")");
    return expr;
  }

  ExprPtr ParseFunction() {
    const Token& name = Take();
    ExprPtr expr = MakeExpr(ExprKind::kFunction, name.offset);
    expr->name = base::UpperCase(name.text);
    Take();  // (
    // In Transact-SQL the first argument of CONVERT is a data type and no expression, so it is
    // read apart; args then starts with the value. For Oracle the name is parsed like that of an
    // ordinary function.
    if (expr->name == "CONVERT" && !oracle()) {
      ParseConvertType(*expr);
      ExpectOp(",");
    } else if (AcceptOp(")")) {
      return expr;
    }
    if (IsOp(Peek(), "*")) {
      expr->args.push_back(MakeExpr(ExprKind::kStar, Take().offset));
      ExpectOp(")");
      return expr;
    }
    if (AcceptWord("DISTINCT")) expr->distinct = true;
    do {
      expr->args.push_back(ParseExpr());
    } while (AcceptOp(","));
    ExpectOp(")");
    return expr;
  }

  // CONVERT(type, value [, style]): the type comes first and is kept in `value`.
  void ParseConvertType(Expr& expr) {
    const Token& first = Peek();
    if (first.kind != TokenKind::kIdentifier) Fail("data type expected", first.offset);
    Take();
    std::string type = base::UpperCase(first.text);
    if (type == "DOUBLE" && IsWord(Peek(), "PRECISION")) {
      Take();
      type += " PRECISION";
    }
    // Joins the tokens inside the parentheses without blanks: `decimal(10, 2)` becomes
    // `DECIMAL(10,2)`. Their case is kept, so `varchar(max)` gives `VARCHAR(max)`. The test for
    // kEnd stops the loop on an unclosed list, because Take does not move past that token.
    if (AcceptOp("(")) {
      type += "(";
      while (!IsOp(Peek(), ")") && Peek().kind != TokenKind::kEnd) type += Take().text;
      ExpectOp(")");
      type += ")";
    }
    expr.value = type;
  }

  ExprPtr ParseColumn() {
    Identifier first = TakeName("name");
    ExprPtr expr = MakeExpr(ExprKind::kColumn, first.offset);
    if (AcceptOp(".")) {
      Identifier second = TakeName("column name");
      if (IsOp(Peek(), ".")) Unsupported("a name with an owner or database", first.offset);
      expr->qualifier = first.text;
      expr->name = second.text;
    } else {
      expr->name = first.text;
    }
    // The mark is accepted directly behind a column; after a function call, as in `UPPER(b.x)(+)`,
    // it stays unread and the statement fails.
    if (Peek().kind == TokenKind::kOuterJoinMark) {
      if (!oracle()) NotInDialect("(+)", Peek().offset);
      Take();
      expr->outer_join_mark = true;
    }
    return expr;
  }

  Dialect dialect_;
  std::string_view text_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

// The tree holds its own copies of names and values, so it does not refer to `text` after the
// return; its offsets still count bytes in that text.
Statement ParseStatement(Dialect dialect, std::string_view text) {
  return Parser(dialect, text).Run();
}

}  // namespace platform::dbserver::bridge
