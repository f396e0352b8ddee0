// Hiding the password of a connect string before it is shown or written anywhere (the
// administration tool's listing, traces).
#pragma once

#include <string>
#include <string_view>

namespace settings {

inline constexpr char kPasswordMask[] = "***";

// Returns the connect string with every password replaced by "***", in both forms:
//   - key=value lists ("User ID=u;Password=p;Data Source=d"): the value of every PASSWORD
//     or PWD key (any case, blanks around the key allowed), a quoted value ('...', "..." or
//     {...}, with doubled quotes inside) as a whole;
//   - the short form user/password@server (a '/' before any '='; the server part may be a
//     descriptor with '=' in it): everything between the first '/' and the last '@', or up
//     to the end when there is no '@'.
// A password that is empty is masked too, so the listing does not tell whether one is set.
std::string MaskConnectStringPassword(std::string_view connect_string);

}  // namespace settings
