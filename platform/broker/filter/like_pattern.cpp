#include "platform/broker/filter/like_pattern.h"

#include <cstddef>

namespace platform::broker {

bool LikeMatch(std::string_view text, std::string_view pattern) {
  // Greedy scan that, on a mismatch, retries from the last '%' seen with one more byte of
  // text consumed by it. Earlier '%'s never need revisiting: the last one can absorb any
  // text the earlier ones could, so the scan stays polynomial.
  std::size_t t = 0, p = 0;
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t]) && pattern[p] != '%') {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '%') {
      star_p = p++;
      star_t = t;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace platform::broker
