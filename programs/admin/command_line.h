// The command line of grade-admin: one subcommand with its options, in any order.
//
//   grade-admin [--registry FILE] [--keyfile FILE] COMMAND ...
//     show [--id ID]
//     set-connect --id ID --connect-string S|- [--used-database ORACLE|MSSQL] [--owner O]
//     import FILE
//     export FILE [--utf16]
//     create-key [--force]
//
// Options take their value as the next argument or after '=' (--id=212).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace admin {

// A command line that does not make a command; the message says what is wrong.
class EUsageError : public platform::base::Exception {
  using Exception::Exception;
};

struct CommandLine {
  std::string command;  // "show", "set-connect", "import", "export", "create-key", "help"
  std::optional<std::filesystem::path> registry;
  std::optional<std::filesystem::path> keyfile;
  std::optional<std::string> id;
  std::optional<std::string> connect_string;  // "-": read from standard input
  std::optional<std::string> used_database;
  std::optional<std::string> owner;
  std::optional<std::filesystem::path> file;
  bool force = false;
  bool utf16 = false;
};

// Arguments without the program name. THROWS EUsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace admin
