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

}  // namespace platform::broker
