/*
 * Holds the bodies of the functions a filter can call, and the table that finds them by name.
 * FindFilterFunction hands out a table entry, whose body is run by a Call node of filter_node.cpp
 * on arguments already evaluated. That node returns null by itself when an argument is null, so
 * the bodies read their arguments without a null test. They also rely on getting the kinds and the
 * argument count that the table states.
 */
#include "platform/broker/filter/filter_functions.h"

#include <cmath>
#include <string>

#include "platform/base/date_time.h"
#include "platform/base/text.h"
#include "platform/broker/filter/text_order.h"

namespace platform::broker {
namespace {

// std::get throws std::bad_variant_access for another alternative, so a body must match its
// declared argument kinds. Date-times are doubles too and are read with Number.
const std::string& Text(const Value& v) { return std::get<std::string>(v); }
double Number(const Value& v) { return std::get<double>(v); }

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

Value Upper(const std::vector<Value>& a) { return base::AnsiUpperCase(Text(a[0])); }
Value Lower(const std::vector<Value>& a) { return base::AnsiLowerCase(Text(a[0])); }
Value Trim(const std::vector<Value>& a) { return base::Trim(Text(a[0])); }

Value TrimLeft(const std::vector<Value>& a) {
  const std::string& s = Text(a[0]);
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

Value TrimRight(const std::vector<Value>& a) {
  const std::string& s = Text(a[0]);
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

// A count of characters from a number of any size: whole part, NaN as 0, clamped so that
// the arithmetic below cannot overflow.
double WholeCount(double d) {
  // fmax ignores a NaN operand, so without this test NaN would come out as -1e15.
  if (std::isnan(d)) return 0;
  return std::trunc(std::fmin(std::fmax(d, -1e15), 1e15));
}

Value Substring(const std::vector<Value>& a) {
  const std::string& s = Text(a[0]);
  const double size = static_cast<double>(s.size());
  const double start = std::fmax(WholeCount(Number(a[1])), 1);
  const double length = a.size() > 2 ? WholeCount(Number(a[2])) : size;
  // Past this test start lies within 1 to size and length is at least 1, so the casts below cannot
  // go negative. An empty text ends here too, as start 1 exceeds size 0.
  if (start > size || length <= 0) return std::string();
  // For Substring('abcdef', 5, 10) size is 6, so count is min(10, 6 - 5 + 1) = 2 and substr(4, 2)
  // gives 'ef'.
  const double count = std::fmin(length, size - start + 1);
  return s.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(count));
}

// base::DecodeDate and DecodeTime are defined for the years 1 to 9999 only.
bool DecodableDate(double d) { return d >= -693593.0 && d < 2958466.0; }

Value DatePart(const Value& v, int base::DateParts::*part) {
  // NaN fails both range comparisons, so it gives null as well and is not decoded.
  if (!DecodableDate(Number(v))) return {};
  return static_cast<double>(base::DecodeDate(Number(v)).*part);
}
Value TimePart(const Value& v, int base::TimeParts::*part) {
  if (!DecodableDate(Number(v))) return {};
  return static_cast<double>(base::DecodeTime(Number(v)).*part);
}

Value Year(const std::vector<Value>& a) { return DatePart(a[0], &base::DateParts::year); }
Value Month(const std::vector<Value>& a) { return DatePart(a[0], &base::DateParts::month); }
Value Day(const std::vector<Value>& a) { return DatePart(a[0], &base::DateParts::day); }
Value Hour(const std::vector<Value>& a) { return TimePart(a[0], &base::TimeParts::hour); }
Value Minute(const std::vector<Value>& a) { return TimePart(a[0], &base::TimeParts::minute); }
Value Second(const std::vector<Value>& a) { return TimePart(a[0], &base::TimeParts::second); }

// Before 30 December 1899 the whole part is negative and the fraction still counts forward
// from midnight, so the date is the whole part and the time the fraction's magnitude.
Value DateOf(const std::vector<Value>& a) { return std::trunc(Number(a[0])); }
Value TimeOf(const std::vector<Value>& a) {
  // For -1.25 the whole part is -1 and the difference -0.25, so the time is 0.25, or 06:00.
  const double d = Number(a[0]);
  return std::fabs(d - std::trunc(d));
}

// Reads the clock at each call, so two evaluations can see different moments.
Value GetDate(const std::vector<Value>&) { return base::Now(); }

constexpr ExprKind kT = ExprKind::kText;
constexpr ExprKind kN = ExprKind::kNumber;
constexpr ExprKind kD = ExprKind::kDateTime;

// A body with optional arguments must test a.size() before reading past min_args, as Substring
// does for its length.
constexpr FilterFunction kFunctions[] = {
    {"Upper", 1, 1, {kT}, kT, Upper},
    {"Lower", 1, 1, {kT}, kT, Lower},
    {"Trim", 1, 1, {kT}, kT, Trim},
    {"TrimLeft", 1, 1, {kT}, kT, TrimLeft},
    {"TrimRight", 1, 1, {kT}, kT, TrimRight},
    {"Substring", 2, 3, {kT, kN, kN}, kT, Substring},
    {"Year", 1, 1, {kD}, kN, Year},
    {"Month", 1, 1, {kD}, kN, Month},
    {"Day", 1, 1, {kD}, kN, Day},
    {"Hour", 1, 1, {kD}, kN, Hour},
    {"Minute", 1, 1, {kD}, kN, Minute},
    {"Second", 1, 1, {kD}, kN, Second},
    {"Date", 1, 1, {kD}, kD, DateOf},
    {"Time", 1, 1, {kD}, kD, TimeOf},
    {"GetDate", 0, 0, {}, kD, GetDate},
};

}  // namespace

const FilterFunction* FindFilterFunction(std::string_view name) {
  for (const FilterFunction& f : kFunctions) {
    // The entry has static storage, so the pointer stays valid while the program runs.
    if (base::SameText(f.name, name)) return &f;
  }
  return nullptr;
}

}  // namespace platform::broker
