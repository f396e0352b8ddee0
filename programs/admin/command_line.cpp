/*
 * Turns the argument list into a CommandLine, or throws EUsageError with the reason. A first pass
 * splits the arguments into options and positionals without knowing the command, which is why
 * options may stand before or after it. The command is then taken from the first positional, and a
 * second pass checks the options against it and copies their values into the result. Last come the
 * checks for positionals and required options, on which the commands rely when they read optional
 * fields. Values are kept as text here; what they mean is left to the commands.
 */
#include "programs/admin/command_line.h"

#include <set>

namespace admin {

// The extern declaration in the header gives this constant external linkage; without that include,
// a const at namespace scope would be local to this file and main.cpp could not link to it.
const char kUsage[] =
    "usage: grade-admin [--registry FILE] [--keyfile FILE] COMMAND ...\n"
    "  show [--id ID]                 the settings as the server resolves them, passwords\n"
    "                                 hidden; all connection ids or one\n"
    "  set-connect --id ID --connect-string S|- [--used-database ORACLE|MSSQL] [--owner O]\n"
    "                                 enciphers and stores the connect string of an id;\n"
    "                                 \"-\" reads it from standard input (keeps it out of the\n"
    "                                 shell history and the process list)\n"
    "  import FILE                    merges a registry export file into the store\n"
    "  export FILE [--utf16]          writes the store as an export file (UTF-16 for the\n"
    "                                 Windows registry editor)\n"
    "  create-key [--force]           creates a fresh cipher key file; --force replaces an\n"
    "                                 existing one, after which stored connect strings must be\n"
    "                                 set again\n"
    "The store is --registry, else $GRADE_REGISTRY, else /etc/grade/registry.reg; the key\n"
    "file is --keyfile, else $GRADE_KEYFILE, else /etc/grade/cipher.key.\n";

namespace {

// Which options each command accepts besides --registry and --keyfile.
const std::set<std::string>& AllowedOptions(const std::string& command) {
  // The sets are static because a reference to one of them is returned. A command without options
  // of its own, such as import, falls through to the empty set, so a new command's options are
  // refused until it has a set and a branch here.
  static const std::set<std::string> none;
  static const std::set<std::string> show{"--id"};
  static const std::set<std::string> set_connect{"--id", "--connect-string", "--used-database",
                                                 "--owner"};
  static const std::set<std::string> export_options{"--utf16"};
  static const std::set<std::string> create_key{"--force"};
  static const std::set<std::string> create_db{"--engine-locator", "--size", "--seed",
                                               "--password-prompt"};
  static const std::set<std::string> run_sql{"--product", "--engine-locator", "--param", "--user",
                                             "--password-prompt"};
  if (command == "show") return show;
  if (command == "create-db") return create_db;
  if (command == "run-sql") return run_sql;
  if (command == "set-connect") return set_connect;
  if (command == "export") return export_options;
  if (command == "create-key") return create_key;
  return none;
}

// Decides whether the parser consumes the next argument, before the command is known. A new flag
// must be listed here, or in "--flag out.reg" it would swallow the file name. An unknown option
// counts as taking a value and is refused later, once the command is known.
bool TakesValue(const std::string& option) {
  return option != "--force" && option != "--utf16" && option != "--help" &&
         option != "--password-prompt";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {  // the rest are arguments, even a statement that opens with "--"
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        args.end());
      break;
    }
    // A single "-" or a word with one dash does not start with "--", so it counts as positional
    // here. The "-" of "--connect-string -" does not get this far, because the option takes it as
    // its value.
    if (arg.rfind("--", 0) != 0) {
      positional.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::string value;
    // The first '=' ends the name, so later ones belong to the value: "--param=n:number=5" gives
    // the name "--param" and the value "n:number=5".
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      if (!TakesValue(name)) throw EUsageError("option " + name + " takes no value");
    } else if (TakesValue(name)) {
      if (i + 1 >= args.size()) throw EUsageError("option " + name + " needs a value");
      // The next argument is taken whatever it looks like: "--id --owner" sets the id to
      // "--owner". The increment keeps the loop from reading it again as an option.
      value = args[++i];
    }
    options.emplace_back(name, value);
  }

  // Help is looked for before the command is examined, so "--help" works with no command or an
  // unknown one. Errors from the splitting pass, such as a missing value, still come first.
  for (const auto& [name, value] : options) {
    if (name == "--help") line.command = "help";
  }
  if (line.command == "help") return line;
  if (positional.empty()) throw EUsageError("no command given");
  line.command = positional.front();
  positional.erase(positional.begin());
  // A command has to be listed here to be accepted at all; its options are listed separately in
  // AllowedOptions.
  static const std::set<std::string> commands{"show",       "set-connect", "import",  "export",
                                              "create-key", "create-db",   "run-sql", "help"};
  if (commands.count(line.command) == 0) {
    throw EUsageError("unknown command \"" + line.command + "\"");
  }
  if (line.command == "help") return line;

  std::set<std::string> seen;
  for (const auto& [name, value] : options) {
    const bool global = name == "--registry" || name == "--keyfile";
    if (!global && AllowedOptions(line.command).count(name) == 0) {
      throw EUsageError("option " + name + " does not apply to " + line.command);
    }
    if (name == "--param") {
      // The search for '=' must come first: it rejects an empty value, on which front() would be
      // undefined. A leading '=' means the name is missing.
      if (value.find('=') == std::string::npos || value.front() == '=') {
        throw EUsageError("--param takes NAME=VALUE, not \"" + value + "\"");
      }
      line.params.push_back(value);
      continue;
    }
    // --param has already left the loop body above, which is what lets it repeat. The other
    // options fail on their second appearance instead of letting the last one win.
    if (!seen.insert(name).second) throw EUsageError("option " + name + " given twice");
    if (name == "--registry") line.registry = value;
    if (name == "--keyfile") line.keyfile = value;
    if (name == "--id") line.id = value;
    if (name == "--connect-string") line.connect_string = value;
    if (name == "--used-database") line.used_database = value;
    if (name == "--owner") line.owner = value;
    if (name == "--force") line.force = true;
    if (name == "--utf16") line.utf16 = true;
    if (name == "--engine-locator") line.engine_locator = value;
    if (name == "--size") line.size = value;
    if (name == "--seed") line.seed = value;
    if (name == "--product") line.product = value;
    if (name == "--user") line.user = value;
    if (name == "--password-prompt") line.password_prompt = true;
  }

  // The command itself has been removed from the positionals, so the counts below cover its
  // arguments alone. A statement with spaces must therefore arrive as one quoted argument.
  const bool takes_file = line.command == "import" || line.command == "export";
  if (takes_file) {
    if (positional.size() != 1) throw EUsageError(line.command + " needs exactly one FILE");
    line.file = positional.front();
  } else if (line.command == "run-sql") {
    if (positional.size() != 1) throw EUsageError("run-sql needs exactly one STATEMENT");
    line.statement = positional.front();
  } else if (!positional.empty()) {
    throw EUsageError("unexpected argument \"" + positional.front() + "\"");
  }
  // These checks ask whether the option was given, not whether it has content: "--id=" passes with
  // an empty id.
  if (line.command == "set-connect") {
    if (!line.id) throw EUsageError("set-connect needs --id");
    if (!line.connect_string) throw EUsageError("set-connect needs --connect-string");
  }
  // CreateDb and RunSql dereference engine_locator, and RunSql product, without testing them, so
  // these checks must stay ahead of the commands.
  if ((line.command == "create-db" || line.command == "run-sql") && !line.engine_locator) {
    throw EUsageError(line.command + " needs --engine-locator");
  }
  if (line.command == "run-sql" && !line.product) throw EUsageError("run-sql needs --product");
  return line;
}

}  // namespace admin
