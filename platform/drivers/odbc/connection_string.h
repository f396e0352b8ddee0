// ODBC connection strings: "KEYWORD=value;KEYWORD={value};...". Keywords are compared
// without regard to letter case; a value in braces may hold ";" and "=", and "}}" inside
// it stands for one "}". Blanks around keywords, around values and around ";" are not
// part of them. Empty attributes (";;", a trailing ";") are allowed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::drivers::odbc {

struct ConnectionAttribute {
  std::string keyword;  // as written
  std::string value;    // without its braces, "}}" read as "}"
  // Where the value is written in the string, braces included.
  std::size_t value_offset = 0;
  std::size_t value_length = 0;
};

// The attributes in the order written.
// THROWS base::EDatabaseError naming the position and the fault for an empty string, an
// attribute without "=", an empty keyword, a brace that is not closed, or text after a
// closing brace. The message never repeats the string (it may hold a password).
std::vector<ConnectionAttribute> ParseConnectionString(std::string_view text);

// Whether the keyword names a password (PWD, PASSWORD).
bool IsPasswordKeyword(std::string_view keyword);

// The connection string with the value of every password attribute replaced by `mask`
// (an empty mask blanks it), the rest as written. Never fails: in a malformed string, a
// password value that is not closed runs to the end and is replaced whole.
std::string MaskPassword(std::string_view text, std::string_view mask = "***");

// The password values of the string (for keeping them out of messages); none when
// malformed in a way that hides them.
std::vector<std::string> PasswordsOf(std::string_view text);

}  // namespace platform::drivers::odbc
