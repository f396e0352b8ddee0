// FilterExpression: a client dataset's filter text, compiled against the dataset's fields,
// that tells which records pass.
//
// The language (keywords and function names without regard to case):
//
//   filter     := [ condition ]                       an empty filter passes every record
//   condition  := conjunct { OR conjunct }
//   conjunct   := negation { AND negation }
//   negation   := NOT negation | predicate
//   predicate  := sum [ compare-op sum
//                     | IS [NOT] NULL
//                     | [NOT] LIKE sum
//                     | [NOT] IN '(' sum { ',' sum } ')' ]
//   compare-op := = | <> | < | > | <= | >=
//   sum        := term { (+ | -) term }
//   term       := factor { (* | /) factor }
//   factor     := (- | +) factor | primary
//   primary    := number | 'string' | TRUE | FALSE | NULL | field
//               | function '(' [ condition { ',' condition } ] ')' | '(' condition ')'
//   field      := identifier | [name with blanks]
//
// Kinds are checked while compiling. Comparisons and IN take operands of one kind (text,
// number, date-time, Boolean), except that a date-time compares with a number as its count
// of days since 30 December 1899; a string literal compared with a date-time is read as a
// date in the process date format ('07/03/2026', or with a time '07/03/2026 14:30'). '+'
// adds numbers, concatenates texts, and adds days to a date-time; '-' subtracts numbers,
// days from a date-time, or two date-times (giving days); '*' and '/' take numbers. Numbers
// are written with '.' as the decimal point whatever the process format. A field that is
// not text, number, date-time or Boolean can only be tested with IS [NOT] NULL. The
// functions are listed in filter_functions.h.
//
// Nulls follow three-valued logic, as in SQL: a comparison, LIKE or IN with a null operand
// is unknown, NOT unknown is unknown, and a record passes only when the filter is true; so
// neither "Qty > 5" nor "NOT (Qty > 5)" passes a record whose Qty is null. Arithmetic and
// functions with a null operand give null. "x = NULL" and "x <> NULL" are read as
// "x IS NULL" and "x IS NOT NULL".
//
// Texts compare by byte value, or without regard to case with case_insensitive; LIKE
// follows the same option ('%' any run, '_' one character). Unless no_partial_compare is
// set, a string literal ending in '*' compared with = or <> matches (or, with <>, rejects)
// every text that begins with what precedes the '*'; '*' anywhere else, in LIKE patterns
// and with no_partial_compare, is an ordinary character.
//
// A compiled expression is immutable: copies share it, and any thread may evaluate it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/broker/filter/filter_error.h"
#include "platform/broker/filter/record_access.h"

namespace platform::broker {

// The dataset's filter options: case_insensitive is foCaseInsensitive, no_partial_compare
// foNoPartialCompare.
struct FilterOptions {
  bool case_insensitive = false;
  bool no_partial_compare = false;
};

// Longest filter text accepted, and deepest nesting (of parentheses, NOTs, signs, calls and
// operators): the text comes from clients, so neither compiling nor evaluating may take
// unbounded time or stack.
inline constexpr std::size_t kMaxFilterLength = 64 * 1024;
inline constexpr int kMaxFilterDepth = 100;

class Node;

class FilterExpression {
 public:
  // Compiles text, looking up each field name with fields.
  // THROWS EFilterError naming the offset and what was expected for a malformed text, an
  // unknown field or function, operands of the wrong kind, a string that is not a valid
  // date where a date is needed, a text longer than kMaxFilterLength or nested deeper than
  // kMaxFilterDepth.
  static FilterExpression Parse(std::string_view text, const FieldResolver& fields,
                                const FilterOptions& options = {});

  // Whether record passes: true only when the filter is true for it (not false or unknown).
  // REQUIRES: record belongs to the dataset whose fields the filter was compiled against.
  // THROWS base::EMathError for a division by zero, and the conversion errors of
  // base::Variant when a field holds a value its kind cannot read.
  bool Evaluate(const RecordAccessor& record) const;

 private:
  explicit FilterExpression(std::shared_ptr<const Node> root) : root_(std::move(root)) {}

  std::shared_ptr<const Node> root_;
};

}  // namespace platform::broker
