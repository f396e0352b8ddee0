/*
 * Turns Oracle's (+) conditions into LEFT JOINs: FROM a, b WHERE a.id = b.id(+) AND a.x = 1
 * becomes a LEFT JOIN b ON a.id = b.id WHERE a.x = 1. WHERE is cut into its AND terms, marked
 * terms are collected in joins_ under the table they make optional, and the others go back to
 * WHERE. FROM is rebuilt only after the collected joins have passed their checks, because the
 * rebuilding relies on one preserved table per optional table and on the absence of cycles.
 * Columns must already be linked to their Source.
 */
#include "platform/dbserver/bridge/outer_join_rule.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dbserver/bridge/translate_error.h"

namespace platform::dbserver::bridge {
namespace {

// What one top-level AND term of WHERE refers to within its own query block.
struct TermFacts {
  std::set<const Source*> marked;    // sources of columns marked (+)
  std::set<const Source*> unmarked;  // local sources of columns without (+)
  // Position of the first mark met; meaningful only when marked is not empty.
  std::size_t mark_offset = 0;
};

class OuterJoinRewriter {
 public:
  OuterJoinRewriter(Select& select, std::string_view text) : select_(select), text_(text) {}

  void Run() {
    if (!select_.where || !HasOuterJoinMark(*select_.where)) return;
    for (const auto& item : select_.from) {
      if (item->kind == FromItem::Kind::kJoin) {
        Fail("(+) cannot be used in a query with ANSI joins", FirstMark(*select_.where));
      }
    }
    std::vector<ExprPtr> terms;
    // This empties WHERE, so a failure from here on leaves the Select incomplete.
    SplitAnd(std::move(select_.where), terms);
    std::vector<ExprPtr> remaining;
    for (ExprPtr& term : terms) {
      const TermFacts facts = Inspect(*term);
      if (facts.marked.empty()) {
        remaining.push_back(std::move(term));
        continue;
      }
      if (facts.marked.size() > 1)
        Fail("(+) marks columns of two tables in one condition", facts.mark_offset);
      const Source* optional = *facts.marked.begin();
      // Catches b.x(+) = b.y, where the same table would be both optional and preserved.
      if (facts.unmarked.count(optional) != 0) {
        Fail("a condition outer-joins " + optional->name + " to itself", facts.mark_offset);
      }
      Join& join = joins_[optional];
      if (join.conditions.empty()) join.offset = facts.mark_offset;
      // A term such as b.x(+) = 5 adds no table here but still belongs in ON: in WHERE it would
      // drop the rows that the outer join fills with nulls.
      join.preserved.insert(facts.unmarked.begin(), facts.unmarked.end());
      ClearMarks(*term);
      join.conditions.push_back(std::move(term));
    }
    for (auto& [optional, join] : joins_) {
      // Reached when the marked terms compare only with constants or columns of an enclosing
      // query, so there is no table to join to.
      if (join.preserved.empty()) {
        Fail(optional->name + " is marked (+) without a join condition to another table",
             join.offset);
      }
      // For example a.id = b.id(+) AND c.id = b.id(+) collects both a and c for b.
      if (join.preserved.size() > 1) {
        Fail(optional->name + " is outer-joined to more than one table", join.offset);
      }
    }
    CheckCycles();
    Rebuild();
    // With no terms left JoinAnd returns null, which means no WHERE at all.
    select_.where = JoinAnd(std::move(remaining));
  }

 private:
  // The pending LEFT JOIN of one optional table; after the checks in Run, preserved holds exactly
  // one source.
  struct Join {
    std::set<const Source*> preserved;
    std::vector<ExprPtr> conditions;
    std::size_t offset = 0;
  };

  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw TranslateError(what, text_, offset);
  }

  bool IsLocal(const Source* source) const {
    for (const auto& s : select_.sources) {
      if (s.get() == source) return true;
    }
    return false;
  }

  static std::size_t FirstMark(const Expr& expr) {
    if (expr.kind == ExprKind::kColumn && expr.outer_join_mark) return expr.offset;
    for (const ExprPtr& arg : expr.args) {
      if (HasOuterJoinMark(*arg)) return FirstMark(*arg);
    }
    return expr.offset;
  }

  // Only ANDs reachable from the top through other ANDs are split, left to right: (p AND q) AND r
  // gives p, q, r, while an AND below an OR stays inside its term.
  static void SplitAnd(ExprPtr expr, std::vector<ExprPtr>& out) {
    if (expr->kind == ExprKind::kBinary && expr->name == "AND") {
      SplitAnd(std::move(expr->args[0]), out);
      SplitAnd(std::move(expr->args[1]), out);
    } else {
      out.push_back(std::move(expr));
    }
  }

  static ExprPtr JoinAnd(std::vector<ExprPtr> terms) {
    ExprPtr result;
    for (ExprPtr& term : terms) {
      if (!result) {
        result = std::move(term);
        continue;
      }
      ExprPtr both = MakeExpr(ExprKind::kBinary, result->offset);
      both->name = "AND";
      both->args.push_back(std::move(result));
      both->args.push_back(std::move(term));
      result = std::move(both);
    }
    return result;
  }

  TermFacts Inspect(const Expr& term) const {
    TermFacts facts;
    // Must be known before the walk starts: in x = b.id(+) the unqualified x is visited before the
    // mark, yet has to be rejected because of it.
    const bool marked = HasOuterJoinMark(term);
    Walk(term, marked, false, facts);
    return facts;
  }

  void Walk(const Expr& expr, bool term_marked, bool under_or, TermFacts& facts) const {
    if (term_marked && (expr.kind == ExprKind::kSubquery || expr.kind == ExprKind::kExists ||
                        (expr.kind == ExprKind::kIn && expr.subquery))) {
      Fail("a column marked (+) cannot be compared with a subquery", expr.offset);
    }
    if (expr.kind == ExprKind::kIn && HasOuterJoinMark(expr)) {
      Fail("(+) cannot be used with IN", FirstMark(expr));
    }
    if (expr.kind == ExprKind::kColumn) {
      if (expr.outer_join_mark) {
        if (under_or) Fail("(+) cannot be used under OR", expr.offset);
        if (!IsLocal(expr.source)) {
          if (expr.source == nullptr) Fail("a column marked (+) must name its table", expr.offset);
          Fail("(+) cannot mark a column of an enclosing query", expr.offset);
        }
        if (facts.marked.empty()) facts.mark_offset = expr.offset;
        facts.marked.insert(expr.source);
      } else if (IsLocal(expr.source)) {
        // Columns of an enclosing query fall through all these branches: they act as constants
        // here and never count as a preserved table.
        facts.unmarked.insert(expr.source);
      } else if (term_marked && expr.source == nullptr) {
        Fail("a column in an outer-join condition must name its table", expr.offset);
      }
      return;
    }
    const bool or_here = expr.kind == ExprKind::kBinary && expr.name == "OR";
    for (const ExprPtr& arg : expr.args) Walk(*arg, term_marked, under_or || or_here, facts);
  }

  static void ClearMarks(Expr& expr) {
    expr.outer_join_mark = false;
    for (ExprPtr& arg : expr.args) ClearMarks(*arg);
  }

  // Null means the table is not optional, which ends the walk in CheckCycles.
  const Source* PreservedOf(const Source* optional) const {
    const auto it = joins_.find(optional);
    return it == joins_.end() ? nullptr : *it->second.preserved.begin();
  }

  // Each optional table has one preserved table, so following PreservedOf gives a single path that
  // either ends or returns to a table already seen. With a cycle, Rebuild would find no starting
  // table for its members and they would vanish from FROM.
  void CheckCycles() const {
    for (const auto& [optional, join] : joins_) {
      std::set<const Source*> seen{optional};
      for (const Source* s = PreservedOf(optional); s != nullptr; s = PreservedOf(s)) {
        if (!seen.insert(s).second) Fail("two tables are outer-joined to each other", join.offset);
      }
    }
  }

  // Appends to `chain` the optional tables that depend on `preserved`, in written order,
  // each followed by its own dependants.
  void AppendDependants(const Source* preserved, std::unique_ptr<FromItem>& chain,
                        std::map<const Source*, std::unique_ptr<FromItem>>& items) {
    // Goes through sources rather than joins_, whose order depends on pointer values, so that the
    // same statement gives the same joins each time.
    for (const auto& source : select_.sources) {
      const Source* optional = source.get();
      if (PreservedOf(optional) != preserved) continue;
      Join& join = joins_[optional];
      auto left_join = std::make_unique<FromItem>();
      left_join->kind = FromItem::Kind::kJoin;
      left_join->offset = join.offset;
      left_join->join_type = JoinType::kLeft;
      // All that was joined so far becomes the left side, so ON can refer to the preserved table.
      // With a.id = b.id(+) AND b.id = c.id(+) the result is (a LEFT JOIN b) LEFT JOIN c.
      left_join->left = std::move(chain);
      left_join->right = std::move(items[optional]);
      left_join->on = JoinAnd(std::move(join.conditions));
      chain = std::move(left_join);
      AppendDependants(optional, chain, items);
    }
  }

  void Rebuild() {
    std::map<const Source*, std::unique_ptr<FromItem>> items;
    std::vector<const Source*> written;
    for (auto& item : select_.from) {
      // Run has rejected ANSI joins, so each item here is a single table identified by its source.
      written.push_back(item->source);
      items[item->source] = std::move(item);
    }
    select_.from.clear();
    std::vector<const Source*> order;
    for (const Source* source : written) {
      // Optional tables are not starting points; AppendDependants attaches them to the chain of
      // their preserved table.
      if (joins_.count(source) != 0) continue;
      std::unique_ptr<FromItem> chain = std::move(items[source]);
      AppendDependants(source, chain, items);
      select_.from.push_back(std::move(chain));
    }
    for (const auto& chain : select_.from) Flatten(*chain, order);
    // FROM b, a with b optional becomes a LEFT JOIN b, so a bare * would return the columns of a
    // before those of b. A qualified b.* does not depend on table order and stays allowed.
    if (order != written) {
      for (const SelectItem& item : select_.items) {
        if (item.star && item.star_qualifier.empty()) {
          Fail("SELECT * is not supported where (+) changes the order of the tables", item.offset);
        }
      }
    }
  }

  static void Flatten(const FromItem& item, std::vector<const Source*>& out) {
    if (item.kind == FromItem::Kind::kJoin) {
      Flatten(*item.left, out);
      Flatten(*item.right, out);
    } else {
      out.push_back(item.source);
    }
  }

  Select& select_;
  std::string_view text_;
  std::map<const Source*, Join> joins_;
};

}  // namespace

// Searches args only, not the query held in subquery, so marks inside a nested query do not count
// for the enclosing one.
bool HasOuterJoinMark(const Expr& expr) {
  if (expr.kind == ExprKind::kColumn && expr.outer_join_mark) return true;
  for (const ExprPtr& arg : expr.args) {
    if (HasOuterJoinMark(*arg)) return true;
  }
  return false;
}

void RewriteOuterJoins(Select& select, std::string_view text) {
  OuterJoinRewriter(select, text).Run();
}

}  // namespace platform::dbserver::bridge
