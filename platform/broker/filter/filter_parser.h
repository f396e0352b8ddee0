// Compiles a filter text into a node tree. Internal to the filter; the language is
// described in filter_expression.h.
#pragma once

#include <string_view>

#include "platform/broker/filter/filter_expression.h"
#include "platform/broker/filter/filter_node.h"

namespace platform::broker {

// A tree whose root is a condition (or the constant true for a blank text).
// THROWS EFilterError as FilterExpression::Parse says.
NodePtr ParseFilter(std::string_view text, const FieldResolver& fields,
                    const FilterOptions& options);

}  // namespace platform::broker
