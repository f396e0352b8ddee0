// Value texts shared by the packet encodings: numbers, Base64 and date-time patterns. All of
// them are independent of the process's format settings, because a packet written on one
// machine is read on another. Parsers accept exactly what the matching formatter writes
// (plus what is noted) and return nothing for anything else; callers turn that into an
// error naming the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/date_time.h"
#include "platform/base/variant.h"

namespace platform::broker {

// Shortest text that reads back as the same double: "0.1", "-12.5", "1E20", "1.5E-7".
// REQUIRES a finite value.
std::string FormatPacketFloat(double value);
// A decimal number with optional sign, fraction and exponent ("e" or "E"); finite only.
std::optional<double> ParsePacketFloat(std::string_view text);
// A decimal integer with optional minus sign that fits 64 bits.
std::optional<std::int64_t> ParsePacketInteger(std::string_view text);

// Standard Base64 with padding.
std::string EncodeBase64(const base::Bytes& bytes);
// Also skips blanks and line breaks anywhere in the text (long values may be wrapped).
std::optional<base::Bytes> DecodeBase64(std::string_view text);

// Date-time patterns: Y four-digit year, M month, D day, h hour, n minute, s second (two
// digits each), z three-digit millisecond; any other character stands for itself.
inline constexpr std::string_view kXmlDatePattern = "YMD";
inline constexpr std::string_view kXmlTimePattern = "h:n:sz";
inline constexpr std::string_view kXmlDateTimePattern = "YMDTh:n:sz";
inline constexpr std::string_view kIsoDatePattern = "Y-M-D";
inline constexpr std::string_view kIsoTimePattern = "h:n:s.z";
inline constexpr std::string_view kIsoDateTimePattern = "Y-M-DTh:n:s.z";

// The value in the pattern, to the millisecond.
std::string FormatPacketDateTime(std::string_view pattern, base::TDateTime value);
// The value a text in the pattern stands for; nothing for a text that does not match or
// names a day or time that does not exist. Parts the pattern lacks are zero.
std::optional<base::TDateTime> ParsePacketDateTime(std::string_view pattern, std::string_view text);

}  // namespace platform::broker
