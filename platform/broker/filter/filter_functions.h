// The functions a filter may call. Internal to the filter.
//
//   Upper(s), Lower(s)            case mapping of the code page, accented letters included
//   Trim(s), TrimLeft(s), TrimRight(s)
//                                 remove blanks and control characters at both ends, the
//                                 start or the end
//   Substring(s, start[, length]) the part of s from the 1-based start (whole numbers; a
//                                 start below 1 counts as 1) of at most length characters,
//                                 or to the end
//   Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d)
//                                 parts of a date-time, as numbers
//   Date(d), Time(d)              the date (midnight) and the time of day of a date-time
//   GetDate()                     the current date and time; may be written without "()"
//
// A call with a null argument is null; so is a date part of a date-time outside the years
// 1 to 9999.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/broker/filter/filter_node.h"

namespace platform::broker {

struct FilterFunction {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;
  std::array<ExprKind, 3> arg_kinds;  // of the arguments in order, up to max_args
  ExprKind result;
  FunctionBody body;
};

// The function of that name, found without regard to case, or nullptr.
const FilterFunction* FindFilterFunction(std::string_view name);

}  // namespace platform::broker
