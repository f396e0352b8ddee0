// The process settings of a data-access layer test binary, and the demo databases they
// name. The settings are process-wide and read once, so one binary runs under one
// connection type: "CORELAB" for the native kinds, anything else (here "ADO") for ADO.
//
// Connection ids and what they name (the same two databases for both products):
//   kOracleOnSqlite  "211"  UsedDatabase "ORACLE", the SQLite demo database
//   kMssqlOnSqlite   "212"  UsedDatabase "MSSQL",  the SQLite demo database
//   kOracleOnPg      "311"  UsedDatabase "ORACLE", the PostgreSQL demo database
//   kMssqlOnPg       "312"  UsedDatabase "MSSQL",  the PostgreSQL demo database
//   kMixedCaseOracle "213"  UsedDatabase "Oracle" (not the exact text), the SQLite one
// Every connect string is stored enciphered, in the ADO form with its stand-in provider
// ("Provider=GradeOracle;Data Source=<locator>;User ID=grade;Password=..."), so that the
// settings give the native Oracle kind its short form and the native SQL Server kind a
// string it reads as data source and user. DBOwner is "GRADE" for every id.
//
// The calling thread is not bound to any id, so an empty id means "211".
#pragma once

#include <string>

namespace xdb::testing {

inline constexpr char kOracleOnSqlite[] = "211";
inline constexpr char kMssqlOnSqlite[] = "212";
inline constexpr char kOracleOnPg[] = "311";
inline constexpr char kMssqlOnPg[] = "312";
inline constexpr char kMixedCaseOracle[] = "213";
inline constexpr char kUser[] = "grade";
inline constexpr char kPassword[] = "segredo";

struct TestDatabases {
  std::string sqlite;    // engine locator of the SQLite demo database
  std::string postgres;  // engine locator of the PostgreSQL one; empty without it
};

// Creates the demo databases (schema and the tiny demo data; PostgreSQL only when
// with_postgres: it starts the shared throwaway server), writes a settings store and key
// file into a directory that lives as long as the process, points GRADE_REGISTRY and
// GRADE_KEYFILE at them and loads the settings. Runs once per process; later calls return
// the same databases. REQUIRES: every call passes the same db_conn_type.
// THROWS std::runtime_error and what the engines throw when a database cannot be made.
const TestDatabases& LoadXDbTestSettings(const std::string& db_conn_type,
                                         bool with_postgres = true);

// The connection type of this binary: the value of XDB_TEST_CONN_TYPE, "CORELAB" when it
// is unset. CMake builds each XDb test twice, once per type (xdb_add_test).
std::string TestConnType();

// Whether this binary runs the native kinds.
inline bool NativeKinds() { return TestConnType() == "CORELAB"; }

}  // namespace xdb::testing
