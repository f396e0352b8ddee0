// The private ODBC configuration of a test process: odbcinst.ini and odbc.ini in a new
// temporary directory, which ODBCSYSINI and ODBCINI point the driver manager at, so that
// tests register their own drivers and data sources and never read or touch the
// machine's. The directory goes when the process ends.
//
// The driver libraries are found at run time: the file name a driver package registers
// (psqlodbcw.so, libsqlite3odbc.so) is looked up in the package's own registration
// (/etc/odbcinst.ini) and in the ODBC folders of the library directories
// (/usr/lib/<multiarch>/odbc, /usr/lib/odbc, /usr/lib64/odbc).
//
// Use: call OdbcTestConfig::Install(...) once, before the first ODBC call of the process
// (the driver manager reads its configuration when first used), with every data source
// the process will need.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform::drivers::odbc::testing {

// Names of the drivers in the private odbcinst.ini.
inline constexpr const char* kPostgreSqlDriver = "Grade PostgreSQL Unicode";
inline constexpr const char* kSqliteDriver = "Grade SQLite3";

struct DataSource {
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;  // "Driver" among them
};

class OdbcTestConfig {
 public:
  // Writes both drivers and the data sources, and points the driver manager at them.
  // Later calls in the same process do nothing (the manager has read the files by then).
  // THROWS base::Exception when a driver library is not installed.
  static void Install(const std::vector<DataSource>& data_sources);

  // The path of an installed driver library (see above).
  // THROWS base::Exception naming the file when it is not found.
  static std::filesystem::path FindDriverLibrary(const std::string& file_name);
};

}  // namespace platform::drivers::odbc::testing
