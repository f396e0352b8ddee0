/*
 * Compiles a filter text into a tree of nodes, and passes a record only when the tree's root
 * evaluates to a Boolean true.
 */
#include "platform/broker/filter/filter_expression.h"

#include <variant>

#include "platform/broker/filter/filter_node.h"
#include "platform/broker/filter/filter_parser.h"

namespace platform::broker {

FilterExpression FilterExpression::Parse(std::string_view text, const FieldResolver& fields,
                                         const FilterOptions& options) {
  return FilterExpression(ParseFilter(text, fields, options));
}

bool FilterExpression::Evaluate(const RecordAccessor& record) const {
  const Value v = root_->Eval(record);
  // An unknown result holds no bool, so get_if gives nullptr and the record fails.
  const bool* b = std::get_if<bool>(&v);
  return b != nullptr && *b;
}

}  // namespace platform::broker
