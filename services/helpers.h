// Small numeric and text helpers shared by the server's modules: rounding to a number of
// decimals, the power function behind it, zero-padding of numeric text, the blank-text
// test, the rightmost characters of a text, and a timed wait. All are free functions
// without state; any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// Rounds value to decimals places (more than 9 counts as 9), ties to even on the binary
// value of the fraction: Arredonda(2, 0.125) is 0.12, Arredonda(0, 2.5) is 2. The work is
// done in extended precision; the result is read back from its decimal text, written with
// the process decimal separator, so it is the extended value nearest that text.
// REQUIRES: decimals >= 0.
// THROWS EMathError for negative decimals, a value that is not finite, or a value whose
// rounded integer part does not fit a 32-bit signed integer.
long double Arredonda(int decimals, long double value);

// e raised to (exponent * ln base), in extended precision: Potencia(10, 3) is about 1000.
// THROWS EMathError for base <= 0 (the logarithm is undefined) or when the result
// overflows.
long double Potencia(double base, int exponent);

// Puts "0" in front of the trimmed text until it is width characters long, when the
// trimmed text holds only digits and ".": "7" to width 3 is "007". Returns the text as
// given (blanks included) when it is blank, already exactly width long once trimmed, or
// holds any other character; returns it trimmed when it is longer than width.
std::string PreencheZeros(std::string_view text, int width);

// True when text is empty or every character is a space (32); a tab is not blank.
bool EmBranco(std::string_view text);

// The last count characters of text (the empty text for count 0); text unchanged when it
// is empty or shorter than count.
std::string Direita(std::string_view text, std::uint8_t count);

// Returns once more than seconds seconds have passed since the call, measured on the
// monotonic clock to the millisecond; Espera(0) returns as soon as the clock has moved on
// by one millisecond. The calling thread sleeps meanwhile.
void Espera(std::uint8_t seconds);

}  // namespace services
