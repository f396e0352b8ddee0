#include "services/helpers.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "platform/base/errors.h"
#include "platform/base/format_settings.h"
#include "platform/base/text.h"

namespace services {
namespace {

using platform::base::EMathError;

// The rounding's results depend on the 64-bit mantissa of the x87 extended format: in
// double precision, fractions such as that of 1.0005 land on the other side of the tie.
static_assert(std::numeric_limits<long double>::digits == 64,
              "Arredonda needs long double with a 64-bit mantissa (x86 extended precision)");

constexpr int kMaxDecimals = 9;

// Round to nearest, ties to even, whatever the floating-point environment's rounding mode.
// x - floor(x) is exact in binary floating point, so the tie test is exact too.
// REQUIRES: x is finite and its magnitude is below 2^62.
std::int64_t RoundHalfEven(long double x) {
  const long double lower = std::floor(x);
  const long double fraction = x - lower;
  auto result = static_cast<std::int64_t>(lower);
  if (fraction > 0.5L || (fraction == 0.5L && result % 2 != 0)) ++result;
  return result;
}

bool FitsInt32(std::int64_t n) {
  return n >= std::numeric_limits<std::int32_t>::min() &&
         n <= std::numeric_limits<std::int32_t>::max();
}

// Reads back the text that Arredonda wrote: optional minus, digits, the separator, digits.
long double ReadDecimal(std::string text, char decimal_separator) {
  for (char& c : text) {
    if (c == decimal_separator) c = '.';
  }
  long double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw platform::base::EConvertError("'" + text + "' is not a valid floating point value");
  }
  return value;
}

}  // namespace

long double Arredonda(int decimals, long double value) {
  if (decimals < 0) {
    throw EMathError("Arredonda: negative number of decimals (" + std::to_string(decimals) + ")");
  }
  if (!std::isfinite(value)) throw EMathError("Arredonda: value is not a finite number");
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;

  const long double whole = std::trunc(value);
  const auto out_of_range = [] {
    return EMathError("Arredonda: integer part out of the 32-bit range");
  };
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    throw out_of_range();
  }
  auto integer = static_cast<std::int64_t>(whole);
  const std::int64_t scale = RoundHalfEven(Potencia(10, decimals));
  std::int64_t fraction = RoundHalfEven(std::fabs(value - whole) * scale);
  if (fraction == scale) {
    fraction = 0;
    integer += value < 0 ? -1 : 1;
    if (!FitsInt32(integer)) throw out_of_range();
  }

  const char separator = platform::base::GetFormatSettings().decimal_separator;
  std::string text;
  if (value < 0 && integer == 0) text = "-";
  text += std::to_string(integer);
  text += separator;
  text += PreencheZeros(std::to_string(fraction), decimals);
  return ReadDecimal(std::move(text), separator);
}

long double Potencia(double base, int exponent) {
  if (!(base > 0)) throw EMathError("Potencia: the base must be positive");
  const long double result =
      std::exp(static_cast<long double>(exponent) * std::log(static_cast<long double>(base)));
  if (!std::isfinite(result)) throw EMathError("Potencia: floating point overflow");
  return result;
}

std::string PreencheZeros(std::string_view text, int width) {
  std::string trimmed = platform::base::Trim(text);
  const auto length = static_cast<std::int64_t>(trimmed.size());
  if (length == width || EmBranco(trimmed)) {
    return std::string(text);
  }
  for (char c : trimmed) {
    if ((c < '0' || c > '9') && c != '.') return std::string(text);
  }
  if (length < width) trimmed.insert(0, static_cast<std::size_t>(width - length), '0');
  return trimmed;
}

bool EmBranco(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string Direita(std::string_view text, std::uint8_t count) {
  if (text.empty() || text.size() < count) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

void Espera(std::uint8_t seconds) {
  // The monotonic clock, so that a change of the wall clock neither cuts the wait short
  // nor stretches it; one millisecond more, because the wait must exceed seconds.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(1);
  while (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

}  // namespace services
