// The commands of grade-admin. Each either completes or changes nothing: the store is
// written in one atomic step per command, the key file atomically as well.
//
// Texts on the command line, on standard input and on the output are UTF-8; inside, as in
// the store, they are Windows-1252. No command ever prints a password or key material.
#pragma once

#include <iosfwd>

#include "platform/base/errors.h"
#include "programs/admin/command_line.h"

namespace admin {

// A command that cannot be carried out as asked (bad value, missing settings key, ...).
class ECommandError : public platform::base::Exception {
  using Exception::Exception;
};

// Runs the command of `line` ("help" prints the usage). THROWS ECommandError, EUsageError or
// the settings' and store's exceptions, all derived from platform::base::Exception.
void RunCommand(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace admin
