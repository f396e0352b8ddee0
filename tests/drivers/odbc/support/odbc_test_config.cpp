#include "tests/drivers/odbc/support/odbc_test_config.h"

#include <glob.h>
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "platform/base/errors.h"

namespace platform::drivers::odbc::testing {
namespace fs = std::filesystem;
namespace {

// The private directory, removed when the process ends.
struct Directory {
  fs::path path;
  ~Directory() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::unique_ptr<Directory>& Installed() {
  static std::unique_ptr<Directory> directory;
  return directory;
}

// "Driver=..." values of the machine's driver registration that end in `file_name`.
std::vector<std::string> RegisteredPaths(const std::string& file_name) {
  std::vector<std::string> out;
  std::ifstream in("/etc/odbcinst.ini");
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    if (key == "Driver" && fs::path(value).filename() == file_name) out.push_back(value);
  }
  return out;
}

std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> out;
  glob_t g{};
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  }
  globfree(&g);
  return out;
}

}  // namespace

fs::path OdbcTestConfig::FindDriverLibrary(const std::string& file_name) {
  std::error_code ec;
  for (const std::string& p : RegisteredPaths(file_name)) {
    if (fs::path(p).is_absolute() && fs::exists(p, ec)) return p;
  }
  for (const char* dir : {"/usr/lib/*/odbc/", "/usr/lib/odbc/", "/usr/lib64/odbc/"}) {
    for (const std::string& p : Glob(dir + file_name)) return p;
  }
  throw base::Exception("The ODBC driver library " + file_name +
                        " is not installed; scripts/install-deps.sh installs it");
}

void OdbcTestConfig::Install(const std::vector<DataSource>& data_sources) {
  if (Installed()) return;
  const fs::path psql = FindDriverLibrary("psqlodbcw.so");
  const fs::path sqlite = FindDriverLibrary("libsqlite3odbc.so");

  std::string pattern = (fs::temp_directory_path() / "grade-odbc-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw base::Exception("Cannot create " + pattern);
  auto directory = std::make_unique<Directory>();
  directory->path = pattern;

  std::ofstream drivers(directory->path / "odbcinst.ini");
  drivers << "[" << kPostgreSqlDriver << "]\nDriver = " << psql.string() << "\n\n"
          << "[" << kSqliteDriver << "]\nDriver = " << sqlite.string() << "\n";
  std::ofstream sources(directory->path / "odbc.ini");
  for (const DataSource& ds : data_sources) {
    sources << "[" << ds.name << "]\n";
    for (const auto& [key, value] : ds.settings) sources << key << " = " << value << "\n";
    sources << "\n";
  }
  if (!drivers.flush() || !sources.flush()) {
    throw base::Exception("Cannot write the ODBC configuration in " + directory->path.string());
  }
  setenv("ODBCSYSINI", directory->path.c_str(), 1);
  setenv("ODBCINI", (directory->path / "odbc.ini").c_str(), 1);
  Installed() = std::move(directory);
}

}  // namespace platform::drivers::odbc::testing
