// A PostgreSQL role that must log in with a password, on the shared test server (which
// otherwise trusts every local connection): the server's host-based rules get lines for
// that role ahead of the trusting ones.
#pragma once

#include <string>

namespace platform::drivers::testing {

inline constexpr const char* kPasswordRole = "grade_senha";
inline constexpr const char* kPasswordRolePassword = "certa";

// Creates the role and its rules once per test process, and returns when the server
// applies them. THROWS what the engine throws.
void EnsurePasswordRole();

}  // namespace platform::drivers::testing
