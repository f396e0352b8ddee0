/*
 * The parts of GUID that need not run at compile time: reporting a bad text, formatting and
 * hashing.
 */
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/base/errors.h"

namespace platform::com {

namespace guid_detail {

// Not constexpr, which is what makes GUID::Parse of a malformed constant fail to compile.
void ThrowNotAGuid(std::string_view text) {
  throw platform::base::EConvertError("'" + std::string(text) + "' is not a valid GUID");
}

}  // namespace guid_detail

std::string GUID::ToString() const {
  // 38 characters of text and the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                data4[5], data4[6], data4[7]);
  return text;
}

}  // namespace platform::com

std::size_t std::hash<platform::com::GUID>::operator()(
    const platform::com::GUID& guid) const noexcept {
  // FNV-1a over the sixteen bytes.
  std::uint64_t hash = 14695981039346656037ull;
  // Takes the low byte first by shifting, so the hash does not depend on the host's byte order:
  // 0x1234 mixes 0x34, then 0x12.
  const auto mix = [&hash](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(guid.data1, 4);
  mix(guid.data2, 2);
  mix(guid.data3, 2);
  for (std::uint8_t byte : guid.data4) mix(byte, 1);
  return static_cast<std::size_t>(hash);
}
