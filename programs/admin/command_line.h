// The command line of grade-admin: one subcommand with its options, in any order.
//
//   grade-admin [--registry FILE] [--keyfile FILE] COMMAND ...
//     show [--id ID]
//     set-connect --id ID --connect-string S|- [--used-database ORACLE|MSSQL] [--owner O]
//     import FILE
//     export FILE [--utf16]
//     create-key [--force]
//     create-db --engine-locator L [--size tiny|small|large] [--seed N] [--password-prompt]
//     run-sql --product oracle|mssql --engine-locator L [--param NAME[:TYPE]=VALUE ...]
//             [--user U] [--password-prompt] STATEMENT
//
// Options take their value as the next argument or after '=' (--id=212). --param may be
// given many times; every other option once. After "--" every argument is positional.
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
  std::string command;  // "show", "set-connect", "import", "export", "create-key",
                        // "create-db", "run-sql", "help"
  std::optional<std::filesystem::path> registry;
  std::optional<std::filesystem::path> keyfile;
  std::optional<std::string> id;
  std::optional<std::string> connect_string;  // "-": read from standard input
  std::optional<std::string> used_database;
  std::optional<std::string> owner;
  std::optional<std::filesystem::path> file;
  bool force = false;
  bool utf16 = false;
  std::optional<std::string> engine_locator;
  std::optional<std::string> size;
  std::optional<std::string> seed;
  std::optional<std::string> product;
  std::vector<std::string> params;  // "NAME[:TYPE]=VALUE", in the order given
  std::optional<std::string> user;
  bool password_prompt = false;
  std::optional<std::string> statement;
};

// Arguments without the program name. THROWS EUsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace admin
