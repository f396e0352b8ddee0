// Text conversions at the edges of the server. Inside, texts are single-byte Windows-1252
// (std::string holding those bytes); JSON, the engines and the description files speak
// UTF-8, and files exported on Windows may be UTF-16LE. A character Windows-1252 lacks
// becomes '?' on the way in, as the wide-to-single-byte conversion of the original platform
// does. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 controls of the same number both ways, so that every byte survives a round trip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::base {

// Windows-1252 -> UTF-8. Never fails.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 -> Windows-1252. Unmappable characters and malformed sequences become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// UTF-16LE bytes (without a byte-order mark) -> Windows-1252, '?' for what cannot be mapped
// (unpaired surrogates included). An odd trailing byte is ignored.
std::string Utf16LeToAnsi(std::string_view bytes);

// Windows-1252 -> UTF-16LE bytes, without a byte-order mark.
std::string AnsiToUtf16Le(std::string_view ansi);

// The Unicode code point of a Windows-1252 byte.
char32_t AnsiToCodePoint(unsigned char c);

// The Windows-1252 byte of a code point, or '?' when there is none.
char CodePointToAnsi(char32_t cp);

// ASCII-only case mapping (letters a-z), as the system's key and name comparisons use.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Windows-1252 case mapping: ASCII letters plus the accented letters of the code page.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Equality ignoring ASCII letter case.
bool SameText(std::string_view a, std::string_view b);

// Removes leading and trailing characters up to and including the space (blanks and
// control characters).
std::string Trim(std::string_view s);

}  // namespace platform::base
