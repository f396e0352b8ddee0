// The order of field values in a local index, by the kind each value holds: empty and null
// first, then Booleans (false before true), then numbers and date-times together by value
// (integers and floating point compared exactly, NaN after every other number), then texts
// (by byte value, or without regard to case, see text_order.h), then bytes by byte value;
// arrays and data packets last, equal among themselves. This is a total order, so sorting
// with it is well defined whatever the rows hold.
#pragma once

#include "platform/base/variant.h"

namespace platform::broker {

// Negative, zero or positive as a sorts before, with or after b in ascending order.
int CompareFieldValues(const base::Variant& a, const base::Variant& b, bool case_insensitive);

}  // namespace platform::broker
