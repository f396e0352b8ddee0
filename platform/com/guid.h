// GUID: the 128-bit identifier of type libraries, interfaces and classes, in its text form
// "{8FF457DD-2087-478A-85FF-3C5A2C64CE42}" (braces, five groups of hexadecimal digits).
// A plain value: compare, order, hash, parse and format it freely from any thread.
// Parsing is constexpr, so a constant with a malformed text fails to compile.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

struct GUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  // The GUID written in text, braces required, hexadecimal digits in either case; nothing
  // when the text has any other form.
  static constexpr std::optional<GUID> TryParse(std::string_view text);

  // As TryParse.
  // THROWS EConvertError naming the text when it is not a GUID.
  static constexpr GUID Parse(std::string_view text);

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
  std::string ToString() const;

  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

inline constexpr GUID GUID_NULL{};

namespace guid_detail {

[[noreturn]] void ThrowNotAGuid(std::string_view text);

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads digits hexadecimal digits of text from pos into value; false on a non-digit.
constexpr bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = HexValue(text[pos + i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

}  // namespace guid_detail

constexpr std::optional<GUID> GUID::TryParse(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  // 0        9    14   19   24          37
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-') {
    return std::nullopt;
  }
  GUID guid;
  std::uint32_t part = 0;
  if (!guid_detail::ReadHex(text, 1, 8, part)) return std::nullopt;
  guid.data1 = part;
  if (!guid_detail::ReadHex(text, 10, 4, part)) return std::nullopt;
  guid.data2 = static_cast<std::uint16_t>(part);
  if (!guid_detail::ReadHex(text, 15, 4, part)) return std::nullopt;
  guid.data3 = static_cast<std::uint16_t>(part);
  constexpr std::size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!guid_detail::ReadHex(text, kBytePositions[i], 2, part)) return std::nullopt;
    guid.data4[i] = static_cast<std::uint8_t>(part);
  }
  return guid;
}

constexpr GUID GUID::Parse(std::string_view text) {
  const std::optional<GUID> guid = TryParse(text);
  if (!guid) guid_detail::ThrowNotAGuid(text);
  return *guid;
}

}  // namespace platform::com

template <>
struct std::hash<platform::com::GUID> {
  std::size_t operator()(const platform::com::GUID& guid) const noexcept;
};
