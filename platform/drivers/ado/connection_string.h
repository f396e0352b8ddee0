// The ADO connection string: "Provider=NAME;Keyword=value;..." with ODBC's syntax (values
// holding ";" go in braces, "}}" inside braces is one "}"). The provider decides who
// connects:
//
//   Provider=GradeOracle;Data Source=<engine locator>;User ID=<user>;Password=<password>
//   Provider=GradeMSSQL;Data Source=<engine locator>;User ID=<user>;Password=<password>
//       the Oracle or SQL Server stand-in over the engine the locator names (an SQLite
//       file, ":memory:", or "postgresql://..."). Other keywords are ignored.
//   Provider=MSDASQL;DSN=...   or any provider text with DSN=, DRIVER= or FILEDSN=, or no
//       provider at all: ODBC, with every attribute but Provider passed on as written.
//
// Keywords compare without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace platform::drivers::ado_provider {

inline constexpr const char* kOracleProvider = "GradeOracle";
inline constexpr const char* kMSSQLProvider = "GradeMSSQL";
inline constexpr const char* kOdbcProvider = "MSDASQL";

enum class ProviderKind { kOracleStandIn, kMSSQLStandIn, kOdbc };

struct ParsedConnectionString {
  ProviderKind kind = ProviderKind::kOdbc;
  // Stand-ins.
  std::string data_source;
  std::string user;
  std::string password;
  // ODBC: the string without its Provider attribute.
  std::string odbc;
};

// THROWS EADOError for a malformed string, a stand-in string without Data Source, or a
// provider that is neither a stand-in nor reaches an ODBC data source. Messages name the
// provider or the fault, never the password.
ParsedConnectionString ParseAdoConnectionString(std::string_view text);

// The string with the value of its password attributes blanked (for reports).
std::string BlankPassword(std::string_view text);

}  // namespace platform::drivers::ado_provider
