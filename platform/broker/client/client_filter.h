// The filter language of client datasets, offered to the dataset framework: compiles a
// dataset's Filter text (filter_expression.h) against the dataset's fields and evaluates
// it over the record the dataset is filtering.
//
// Field names are looked up as the dataset finds them (ignoring case; a nested field by
// its full name); calculated fields can be filtered on. The kinds of the language map
// from the field types as FieldValueKindOf says, and foCaseInsensitive and
// foNoPartialCompare map to the options of the same meaning.
//
// The evaluator holds nothing; the compiled predicate refers to the fields of the dataset
// it was compiled for, which recompiles whenever it opens, so the two never outlive each
// other. Any thread may share the evaluator.
#pragma once

#include <memory>

#include "platform/broker/filter/record_access.h"
#include "platform/data/db_types.h"
#include "platform/data/filter.h"

namespace platform::broker {

// Text: the string, GUID and memo types; number: the integer, float, currency and BCD
// types; date-time: dates, times, date-times, time stamps; Boolean; everything else other.
FieldValueKind FieldValueKindOf(data::TFieldType type);

// The shared evaluator.
std::shared_ptr<const data::FilterEvaluator> ClientFilterEvaluator();

}  // namespace platform::broker
