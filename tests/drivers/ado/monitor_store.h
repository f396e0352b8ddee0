// Points the process's settings store at a file of its own holding SqlMonitor, before any
// test runs: the ADO layer reads the value once per process.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::drivers::testing {

inline bool UseSqlMonitorLevel(unsigned level) {
  std::string dir = (std::filesystem::temp_directory_path() / "grade-ado-reg-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return false;
  const std::string file = dir + "/registry.reg";
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", level);
  std::ofstream(file) << "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\VANDORA\\Sistemas Integrados "
                         "Vandora\\WebSrv]\r\n\"SqlMonitor\"=dword:"
                      << digits << "\r\n\r\n";
  return setenv("GRADE_REGISTRY", file.c_str(), 1) == 0;
}

}  // namespace platform::drivers::testing
