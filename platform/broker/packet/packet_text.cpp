/*
 * Converts single packet values to and from text: floating-point numbers, integers, Base64 bytes
 * and date-times. The functions share no state and do not depend on the order of calls. The
 * parsers are strict: they must consume the whole text and return nothing on bad input, leaving
 * the error message to the caller. Date-times are driven by a pattern in which one letter stands
 * for a whole zero-padded number, so formatting and parsing agree when given the same pattern.
 */
#include "platform/broker/packet/packet_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/base/errors.h"

namespace platform::broker {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Days and milliseconds back into a value; before 1899-12-30 the fraction still counts
// forward from midnight, so it is subtracted from the negative day number.
base::TDateTime Compose(base::TDateTime days, base::TDateTime time) {
  // 1899-12-29 06:00 is day -1 and time 0.25, which gives -1.25; adding would give -0.75, which is
  // 18:00 on that day.
  return days < 0 ? days - time : days + time;
}

}  // namespace

std::string FormatPacketFloat(double value) {
  char buf[64];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) throw base::EDataPacketError("Cannot write a floating-point value");
  std::string text(buf, end);
  // to_chars writes "1e+20" and "1.5e-07"; the framework's own texts read "1E20", "1.5E-7".
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  int exponent = 0;
  // Steps over the 'e' and a '+', which from_chars does not accept. Going through an integer also
  // drops leading zeros: "-07" becomes -7.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  return text.substr(0, e) + "E" + std::to_string(exponent);
}

std::optional<double> ParsePacketFloat(std::string_view text) {
  // from_chars takes no leading '+' and would take "inf" and "nan"; neither is a packet text.
  if (text.empty() || text.front() == '+') return std::nullopt;
  // Only the characters are vetted here; from_chars and the end test below judge their order, so
  // "1-2" passes this loop and fails there.
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == 'e' ||
          c == 'E' || c == '+')) {
      return std::nullopt;
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> ParsePacketInteger(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters, as in "12x", and a number beyond 64 bits sets ec. A
  // leading '+' or blank is refused by from_chars itself.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string EncodeBase64(const base::Bytes& bytes) {
  std::string out;
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kBase64Alphabet[(v >> shift) & 63];
  }
  // One byte left over gives 8 bits, spread over two digits with the low four bits zero; two bytes
  // give 16 bits in three digits with the low two bits zero. DecodeBase64 insists on those zeros.
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<base::Bytes> DecodeBase64(std::string_view text) {
  base::Bytes out;
  out.reserve(text.size() / 4 * 3);
  unsigned accumulated = 0;
  int digits = 0;  // digits of the current quantum
  int padding = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    if (c == '=') {
      // Padding completes the last quantum after two or three digits.
      if (digits + padding < 2) return std::nullopt;
      ++padding;
      if (digits + padding > 4) return std::nullopt;
      continue;
    }
    const int d = Base64Digit(c);
    // Once padding has begun, only more padding or blanks may follow.
    if (d < 0 || padding > 0) return std::nullopt;
    accumulated = accumulated << 6 | static_cast<unsigned>(d);
    if (++digits == 4) {
      out.push_back(static_cast<std::uint8_t>(accumulated >> 16));
      out.push_back(static_cast<std::uint8_t>(accumulated >> 8));
      out.push_back(static_cast<std::uint8_t>(accumulated));
      accumulated = 0;
      digits = 0;
    }
  }
  if (padding == 0 && digits == 0) return out;
  // Padding is mandatory: "TQ" has two digits and no padding, so it is refused, while "TQ==" adds
  // up to four.
  if (digits + padding != 4) return std::nullopt;
  if (digits == 2) {
    if (accumulated & 0xF) return std::nullopt;  // bits beyond the last byte must be zero
    // Two digits hold 12 bits, of which the top eight are the byte: "TQ==" accumulates 0x4D0 and
    // yields 0x4D.
    out.push_back(static_cast<std::uint8_t>(accumulated >> 4));
  } else if (digits == 3) {
    if (accumulated & 0x3) return std::nullopt;
    // Three digits hold 18 bits: the top eight and the next eight are the two bytes, and the last
    // two bits were just checked to be zero.
    out.push_back(static_cast<std::uint8_t>(accumulated >> 10));
    out.push_back(static_cast<std::uint8_t>(accumulated >> 2));
  } else {
    return std::nullopt;
  }
  return out;
}

std::string FormatPacketDateTime(std::string_view pattern, base::TDateTime value) {
  const base::DateParts d = base::DecodeDate(value);
  const base::TimeParts t = base::DecodeTime(value);
  std::string out;
  char buf[8];
  // Each letter stands for a whole number, not for one digit: "Y-M-D" writes 5 March 2024 as
  // "2024-03-05". Minutes use 'n' because 'M' is the month, and other characters are copied as
  // they are.
  for (char c : pattern) {
    int v = -1, width = 2;
    switch (c) {
      case 'Y':
        v = d.year, width = 4;
        break;
      case 'M':
        v = d.month;
        break;
      case 'D':
        v = d.day;
        break;
      case 'h':
        v = t.hour;
        break;
      case 'n':
        v = t.minute;
        break;
      case 's':
        v = t.second;
        break;
      case 'z':
        v = t.millisecond, width = 3;
        break;
      default:
        out += c;
        continue;
    }
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out += buf;
  }
  return out;
}

std::optional<base::TDateTime> ParsePacketDateTime(std::string_view pattern,
                                                   std::string_view text) {
  // The defaults are day zero of TDateTime at midnight, so parts the pattern does not mention stay
  // neutral.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, ms = 0;
  bool has_date = false;
  std::size_t pos = 0;
  for (char c : pattern) {
    int* target = nullptr;
    int width = 2;
    switch (c) {
      case 'Y':
        target = &year, width = 4, has_date = true;
        break;
      case 'M':
        target = &month;
        break;
      case 'D':
        target = &day;
        break;
      case 'h':
        target = &hour;
        break;
      case 'n':
        target = &minute;
        break;
      case 's':
        target = &second;
        break;
      case 'z':
        target = &ms, width = 3;
        break;
      default:
        if (pos >= text.size() || text[pos] != c) return std::nullopt;
        ++pos;
        continue;
    }
    // Widths are fixed, so "2024-3-05" fails where two month digits are expected; signs and blanks
    // are refused as well.
    if (pos + width > text.size()) return std::nullopt;
    int v = 0;
    for (int i = 0; i < width; ++i) {
      const char digit = text[pos + i];
      if (digit < '0' || digit > '9') return std::nullopt;
      v = v * 10 + (digit - '0');
    }
    *target = v;
    pos += width;
  }
  // Text left over after the pattern is an error, not ignored.
  if (pos != text.size()) return std::nullopt;
  // The loop checks only digits, not ranges. An impossible date or time is left to the encoders,
  // whose EConvertError becomes an empty result.
  try {
    const base::TDateTime days = has_date ? base::EncodeDate(year, month, day) : 0.0;
    return Compose(days, base::EncodeTime(hour, minute, second, ms));
  } catch (const base::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace platform::broker
