#include "platform/broker/filter/text_order.h"

#include "platform/base/text.h"

namespace platform::broker {

int CompareText(std::string_view a, std::string_view b, bool case_insensitive) {
  if (case_insensitive) {
    const std::string ua = base::AnsiUpperCase(a);
    const std::string ub = base::AnsiUpperCase(b);
    return CompareText(ua, ub, false);
  }
  // string_view compares with char_traits<char>, which orders bytes as unsigned char.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
      ch = static_cast<char>(c + 0x20);
    } else if (c == 0x8A || c == 0x8C || c == 0x8E) {  // Š Œ Ž
      ch = static_cast<char>(c + 0x10);
    } else if (c == 0x9F) {  // Ÿ -> ÿ
      ch = static_cast<char>(0xFF);
    }
  }
  return out;
}

}  // namespace platform::broker
