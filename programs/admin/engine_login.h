// How grade-admin reaches a database: the engine locator of the command line and, for
// PostgreSQL, a password that never has to be written on it.
//
// A password inside a postgresql:// URI ("user:secret@host" or "password=secret") would sit
// in the process list and the shell history, so such a URI is refused. The password comes
// from libpq's own sources ($PGPASSWORD, ~/.pgpass) or, with --password-prompt, from one
// line of standard input, read without echo when that is a terminal. It is never printed.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/dbserver/engine/engine.h"
#include "programs/admin/command_line.h"

namespace admin {

// True when a postgresql:// URI carries a password in its user part or its parameters.
bool LocatorHasPassword(std::string_view locator);

// The login for the command's --engine-locator: empty, or the password read from `in`
// (prompting on `prompt`) when --password-prompt is given.
// THROWS ECommandError for a URI with a password, an empty locator, or no password line.
platform::dbserver::Login EngineLogin(const CommandLine& line, std::istream& in,
                                      std::ostream& prompt);

}  // namespace admin
