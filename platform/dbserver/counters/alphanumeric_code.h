// The values of NOVO_CODIGO_ALFA: codes written with the 36 digits 0-9 then A-Z, advanced
// like an odometer. The last character turns fastest; a digit past Z turns back to 0 and
// carries into the one before it. The code keeps its length, leading zeros included
// ("00Z9" -> "00ZA", "0ZZ" -> "100"), and grows by one character only when every digit
// carries ("ZZ" -> "100"), so a counter seeded with a fixed-width code keeps that width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dbserver::counters {

inline constexpr std::size_t kAlphanumericCodeWidth = 20;  // CONTADOR.DSSEQUENCIALALFA

// True when `code` is not empty and holds only 0-9 and A-Z.
bool IsAlphanumericCode(std::string_view code);

// The code `steps` places after `last`; an empty `last` stands for "0", so the first code
// of a new counter is "1".
// REQUIRES: last is empty or IsAlphanumericCode(last); steps >= 1.
// Returns the advanced code, which may be longer than kAlphanumericCodeWidth: the caller
// decides whether it fits.
std::string AdvanceAlphanumericCode(std::string_view last, std::int64_t steps);

}  // namespace platform::dbserver::counters
