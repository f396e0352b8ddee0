/*
 * Compares two field values in two steps: RankOf maps each value's kind to a rank, and only values
 * of equal rank go on to a comparison of their contents. Integers, floats and date-times share one
 * rank, so CompareNumbers picks the method from which of its two sides are integers. The functions
 * keep no state, and the Sign template turns each simple comparison into -1, 0 or 1.
 */
#include "platform/broker/filter/value_order.h"

#include <cmath>
#include <cstdint>

#include "platform/broker/filter/text_order.h"

namespace platform::broker {
namespace {

using base::Variant;
using base::VariantKind;

// The declaration order is the sort order between ranks, because CompareFieldValues compares the
// enumerators themselves; moving one reorders indexes.
enum class Rank : std::uint8_t { kNull, kBoolean, kNumber, kText, kBytes, kUnordered };

Rank RankOf(VariantKind kind) {
  switch (kind) {
    case VariantKind::kEmpty:
    case VariantKind::kNull:
      return Rank::kNull;
    case VariantKind::kBoolean:
      return Rank::kBoolean;
    case VariantKind::kInteger:
    case VariantKind::kFloat:
    case VariantKind::kDateTime:
      return Rank::kNumber;
    case VariantKind::kText:
      return Rank::kText;
    case VariantKind::kBytes:
      return Rank::kBytes;
    case VariantKind::kArray:
    case VariantKind::kDataPacket:
      return Rank::kUnordered;
  }
  return Rank::kUnordered;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN compares false with everything, so Sign alone would call it equal to any number. Comparing
// the two isnan flags instead puts it last and makes two NaNs equal.
int CompareDoubles(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return Sign(std::isnan(a), std::isnan(b));
  return Sign(a, b);
}

// Exact, where converting i to double could round a large integer onto d.
int CompareIntegerWithDouble(std::int64_t i, double d) {
  // The range tests must come before the cast below, which is undefined for NaN or a double
  // outside int64.
  if (std::isnan(d)) return -1;
  if (d >= 9223372036854775808.0) return -1;  // 2^63
  if (d < -9223372036854775808.0) return 1;
  const double whole = std::trunc(d);
  const auto w = static_cast<std::int64_t>(whole);
  if (i != w) return Sign(i, w);
  // The whole parts are equal here, so the fraction decides: for i = -2 and d = -2.5 it is -0.5,
  // and the result 1 puts -2 after -2.5.
  return Sign(0.0, d - whole);
}

int CompareNumbers(const Variant& a, const Variant& b) {
  const bool a_int = a.Kind() == VariantKind::kInteger;
  const bool b_int = b.Kind() == VariantKind::kInteger;
  if (a_int && b_int) return Sign(a.AsInt64(), b.AsInt64());
  if (a_int) return CompareIntegerWithDouble(a.AsInt64(), b.AsFloat());
  if (b_int) return -CompareIntegerWithDouble(b.AsInt64(), a.AsFloat());
  return CompareDoubles(a.AsFloat(), b.AsFloat());
}

int CompareBytes(const base::Bytes& a, const base::Bytes& b) {
  if (a < b) return -1;
  return b < a ? 1 : 0;
}

}  // namespace

int CompareFieldValues(const Variant& a, const Variant& b, bool case_insensitive) {
  const Rank ra = RankOf(a.Kind()), rb = RankOf(b.Kind());
  if (ra != rb) return Sign(ra, rb);
  switch (ra) {
    case Rank::kBoolean:
      return Sign(a.AsBoolean(), b.AsBoolean());
    case Rank::kNumber:
      return CompareNumbers(a, b);
    case Rank::kText:
      return CompareText(a.AsString(), b.AsString(), case_insensitive);
    case Rank::kBytes:
      return CompareBytes(a.AsBytes(), b.AsBytes());
    case Rank::kNull:
    case Rank::kUnordered:
      break;
  }
  return 0;
}

}  // namespace platform::broker
