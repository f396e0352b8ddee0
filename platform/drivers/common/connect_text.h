// Connect data as traces may show them: never with a password.
#pragma once

#include <string>

namespace platform::drivers {

// text with the password of a URI's user part ("scheme://user:password@host...") left
// out; other texts unchanged.
std::string BlankUriPassword(const std::string& text);

}  // namespace platform::drivers
