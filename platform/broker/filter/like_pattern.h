// LIKE matching for filters: '%' stands for any run of characters (none included), '_' for
// exactly one; every other byte stands for itself (there is no escape character). The
// whole text must match. Runs in time proportional to the product of the two lengths at
// worst, whatever the pattern.
#pragma once

#include <string_view>

namespace platform::broker {

// REQUIRES: when the match is to ignore case, the caller has upper-cased both texts.
bool LikeMatch(std::string_view text, std::string_view pattern);

}  // namespace platform::broker
