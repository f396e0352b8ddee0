#include "platform/drivers/common/connect_text.h"

namespace platform::drivers {

std::string BlankUriPassword(const std::string& text) {
  const std::size_t scheme = text.find("://");
  if (scheme == std::string::npos) return text;
  const std::size_t start = scheme + 3;
  const std::size_t at = text.find('@', start);
  const std::size_t end_of_authority = text.find_first_of("/?", start);
  if (at == std::string::npos || (end_of_authority != std::string::npos && at > end_of_authority)) {
    return text;
  }
  const std::size_t colon = text.find(':', start);
  if (colon == std::string::npos || colon > at) return text;
  return text.substr(0, colon + 1) + text.substr(at);
}

}  // namespace platform::drivers
