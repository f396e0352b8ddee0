/*
 * Carries out one parsed command: RunCommand picks the handler by name, and failures leave as
 * exceptions for the caller to report. Text is UTF-8 on the command line and the streams but
 * Windows-1252 in the settings and registry calls, so it is converted at each crossing. Showing
 * loads the settings read-only and masks passwords. Setting a connection validates and enciphers
 * first, then writes a small export file and imports it. The arguments a command needs are
 * dereferenced unchecked, so they must be set before RunCommand is called.
 */
#include "programs/admin/admin_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "programs/admin/database_commands.h"
#include "settings/Srv_Registro.h"
#include "settings/cipher_key_file.h"
#include "settings/connect_string_mask.h"
#include "settings/criptografa.h"
#include "settings/server_type.h"

namespace admin {
namespace {

using platform::base::AnsiToUtf8;
using platform::base::SameText;
using platform::base::UpperCase;
using platform::base::Utf8ToAnsi;
using platform::registry::RootKey;
using platform::registry::TRegistry;

std::filesystem::path StorePath(const CommandLine& line) {
  return line.registry ? *line.registry : platform::registry::DefaultRegistryFile();
}

std::filesystem::path KeyFilePath(const CommandLine& line) {
  return line.keyfile ? *line.keyfile : settings::DefaultKeyFile();
}

// A line of the store holds one value: no line breaks or other control characters.
void CheckStorable(const std::string& what, const std::string& text) {
  for (char c : text) {
    // The cast matters where char is signed: 0xE9, an accented letter, would be negative and count
    // as below 0x20. Tabs are refused as well.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw ECommandError(what + " must not contain line breaks or control characters");
    }
  }
}

// Command-line text (UTF-8) as the store keeps it. A character the code page lacks would
// silently become '?', which in a password is a setting that never works.
std::string ToAnsi(const std::string& what, const std::string& utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  // The round trip detects any loss: the euro sign exists in Windows-1252 and comes back the same,
  // while a Greek omega does not and the texts differ.
  if (AnsiToUtf8(ansi) != utf8) {
    throw ECommandError(what + " holds characters outside Windows-1252 or is not UTF-8");
  }
  return ansi;
}

// ---- show

void PrintLine(std::ostream& out, const std::string& label, const std::string& ansi_value) {
  out << label << AnsiToUtf8(ansi_value) << "\n";
}

void Show(const CommandLine& line, std::ostream& out) {
  const std::filesystem::path store = StorePath(line);
  {
    // Checks for the settings key up front, so that a wrong store path is reported by name. The
    // block ends the registry object's life before Settings loads the same store.
    TRegistry registry(store);
    registry.SetRootKey(RootKey::kLocalMachine);
    if (!registry.KeyExists(settings::kSettingsKey)) {
      throw ECommandError("the store " + store.string() + " has no key HKEY_LOCAL_MACHINE\\" +
                          settings::kSettingsKey);
    }
  }
  settings::Settings loaded;
  loaded.Load(store, KeyFilePath(line), settings::Settings::Access::kReadOnly);

  PrintLine(out, "DBConnType:      ", loaded.DBConnType());
  PrintLine(out, "SetOraSession:   ", loaded.SetOraSession());
  PrintLine(out, "Pooling:         ", loaded.Pooling() ? "on" : "off");
  out << "MaxPoolSize:     " << loaded.MaxPoolSize() << "\n";
  out << "MinPoolSize:     " << loaded.MinPoolSize() << "\n";

  std::vector<std::string> ids;
  if (line.id) {
    // An id given on the command line is shown without being looked up in ConnectionIds; without
    // one, the ids found in the settings are listed in turn.
    ids.push_back(ToAnsi("the connection id", *line.id));
  } else {
    ids = loaded.ConnectionIds();
    if (ids.empty()) out << "\nno connection ids\n";
  }
  for (const std::string& id : ids) {
    const std::string used_database = loaded.UsedDatabase(id);
    // The type depends on two values: DBConnType, which is common to the connections, and the
    // UsedDatabase of this id.
    const settings::TXDBType type =
        settings::ServerTypeFromValues(loaded.DBConnType(), used_database);
    out << "\n";
    PrintLine(out, "connection id    ", id);
    // The loaded connect string can hold a password in the clear, so it must pass through the mask
    // before it reaches the output.
    PrintLine(out, "  connect string ",
              settings::MaskConnectStringPassword(loaded.ConnectString(id)));
    PrintLine(out, "  UsedDatabase   ", used_database);
    PrintLine(out, "  DBOwner        ", loaded.DBOwner(id));
    out << "  server type    " << settings::ServerTypeName(type) << " (" << static_cast<int>(type)
        << ")\n";
  }
}

// ---- set-connect

// The value that the loader takes for the id under the prefix: the first name in store order
// that belongs to the prefix and gives the id. Without one, prefix followed by the id.
std::string EffectiveValueName(const std::vector<std::string>& names, const std::string& prefix,
                               const std::string& id) {
  // For the prefix "StringConex" and the id "main", a stored "stringconexMAIN" leaves "MAIN",
  // which matches ignoring case, and the stored spelling is returned. A name that contains the
  // prefix is at least as long as it, so substr cannot throw.
  for (const std::string& name : names) {
    if (UpperCase(name).find(UpperCase(prefix)) == std::string::npos) continue;
    std::string name_id = name.substr(prefix.size());
    // A name that is just the prefix belongs to the default connection id.
    if (name_id.empty()) name_id = settings::kDefaultConnectionId;
    if (SameText(name_id, id)) return name;
  }
  return prefix + id;
}

// Produces a quoted string of the export format: a\b"c becomes "a\\b\"c". Line breaks have no
// escape here, so text from the command line must pass CheckStorable first.
std::string RegQuoted(const std::string& ansi) {
  std::string out = "\"";
  for (char c : ansi) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ReadConnectString(const CommandLine& line, std::istream& in) {
  // A connect string of "-" means standard input, which keeps the password out of the process's
  // argument list.
  if (*line.connect_string != "-") return *line.connect_string;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Strips a single line end, the '\n' before the '\r' since they are taken from the back. Input
  // ending in two line feeds keeps one, which CheckStorable then refuses.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// A private scratch file, removed on every path out.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grade-admin-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it can modify. The
    // directory is accessible to its owner alone, which also shields the file created inside it.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ECommandError("cannot create a temporary directory in " +
                          std::filesystem::temp_directory_path().string());
    }
    dir_ = pattern;
  }
  ~ScratchFile() {
    // The error_code overload is used because a destructor must not throw; a failed removal is
    // ignored.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A copy would remove the directory while the original still uses it.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::filesystem::path Path() const { return dir_ / "values.reg"; }

 private:
  std::filesystem::path dir_;
};

// Arguments are checked and the key file is read before the store is touched, so a bad value or an
// unreadable key leaves the stored settings as they were.
void SetConnect(const CommandLine& line, std::istream& in, std::ostream& out) {
  const std::string id = ToAnsi("the connection id", *line.id);
  if (id.empty()) throw ECommandError("the connection id must not be empty");
  CheckStorable("the connection id", id);
  const std::string connect_string = ToAnsi("the connect string", ReadConnectString(line, in));
  if (connect_string.empty()) throw ECommandError("the connect string is empty");
  CheckStorable("the connect string", connect_string);
  // The comparison is exact: "oracle" in lower case is refused.
  if (line.used_database && *line.used_database != "ORACLE" && *line.used_database != "MSSQL") {
    throw ECommandError("--used-database must be ORACLE or MSSQL");
  }
  const std::string owner = line.owner ? ToAnsi("the owner", *line.owner) : std::string();
  CheckStorable("the owner", owner);

  const std::string enciphered =
      settings::EncipherText(connect_string, settings::ReadKeyFile(KeyFilePath(line)));

  const std::filesystem::path store = StorePath(line);
  std::vector<std::string> names;
  {
    TRegistry registry(store);
    registry.SetRootKey(RootKey::kLocalMachine);
    // The names already stored decide which ones are written. Without them, a default connection
    // kept under the bare prefix would gain a second value instead of being updated. If the key
    // does not exist, the list stays empty and new names are formed from prefix and id.
    if (registry.OpenKeyReadOnly(settings::kSettingsKey)) names = registry.GetValueNames();
  }
  // All values of the id go into the store in one import, so that they change together.
  std::string values = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" +
                       std::string(settings::kSettingsKey) + "]\r\n";
  auto add = [&](const char* prefix, const std::string& value) {
    values += RegQuoted(EffectiveValueName(names, prefix, id)) + "=" + RegQuoted(value) + "\r\n";
  };
  add("StringConex", enciphered);
  // An option that was not given writes no line, and the import leaves the stored value alone. An
  // owner given as empty text is different: it stores an empty DBOwner.
  if (line.used_database) add("UsedDatabase", *line.used_database);
  if (line.owner) add("DBOwner", owner);

  ScratchFile scratch;
  {
    std::ofstream file(scratch.Path(), std::ios::binary);
    // The import reads UTF-8, so the assembled Windows-1252 text is converted as a whole.
    file << AnsiToUtf8(values);
    // Flushing brings a full disk to light here, before a truncated file could be imported. The
    // block then closes the file ahead of the import.
    if (!file.flush()) throw ECommandError("cannot write " + scratch.Path().string());
  }
  platform::registry::ImportRegistryFile(store, scratch.Path());
  out << "connection id " << AnsiToUtf8(id) << " set in " << store.string() << "\n";
}

// ---- create-key

void CreateKey(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::filesystem::path file = KeyFilePath(line);
  // Has to be asked before WriteKeyFile, since afterwards the file exists either way. The warning
  // below is therefore given for a real replacement, not for a forced first creation.
  const bool replacing = line.force && std::filesystem::exists(file);
  settings::WriteKeyFile(file, settings::GenerateCipherKey(), line.force);
  out << "cipher key file " << file.string() << " created\n";
  if (replacing) {
    err << "grade-admin: the old key is gone: connect strings enciphered with it must be set "
           "again with set-connect\n";
  }
}

}  // namespace

void RunCommand(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  if (line.command == "help") {
    out << kUsage;
  } else if (line.command == "show") {
    // An empty id is refused, whereas leaving the id out shows all connections.
    if (line.id && line.id->empty()) throw ECommandError("the connection id must not be empty");
    Show(line, out);
  } else if (line.command == "set-connect") {
    SetConnect(line, in, out);
  } else if (line.command == "import") {
    platform::registry::ImportRegistryFile(StorePath(line), *line.file);
    // Reached only when the import did not throw, so the message confirms a finished import; the
    // export branch works the same way.
    out << "imported " << line.file->string() << " into " << StorePath(line).string() << "\n";
  } else if (line.command == "export") {
    platform::registry::ExportRegistryFile(StorePath(line), *line.file,
                                           line.utf16 ? platform::registry::ExportEncoding::kUtf16Le
                                                      : platform::registry::ExportEncoding::kUtf8);
    out << "exported " << StorePath(line).string() << " to " << line.file->string() << "\n";
  } else if (line.command == "create-key") {
    CreateKey(line, out, err);
  } else if (line.command == "create-db") {
    CreateDb(line, in, out, err);
  } else if (line.command == "run-sql") {
    RunSql(line, in, out, err);
  } else {
    throw EUsageError("unknown command \"" + line.command + "\"");
  }
}

}  // namespace admin
