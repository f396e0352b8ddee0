// How filters and indexes compare texts (Windows-1252): by the unsigned value of the bytes,
// or without regard to case by the same after both are upper-cased with the code page's
// letters (accented ones included). No locale collation: the order is the same on every
// machine.
#pragma once

#include <string>
#include <string_view>

namespace platform::broker {

// Negative, zero or positive as a sorts before, with or after b.
int CompareText(std::string_view a, std::string_view b, bool case_insensitive);

}  // namespace platform::broker
