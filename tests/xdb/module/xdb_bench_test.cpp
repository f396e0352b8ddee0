// The benchmark of the data-access layer runs end to end on tiny data, for both driver
// families on both engines, and reports a line for each family, engine and dialect (it
// fails when XDb and the driver disagree on the rows). Its figures are not checked: that is
// the benchmark's job.
#include <gtest/gtest.h>

#include <string>

#include "tests/programs/program_process.h"

namespace {

TEST(XDbBenchTest, MeasuresBothFamiliesOnBothEngines) {
  const auto r = programs::testing::RunProgram(XDB_BENCH_PATH,
                                               {"--size", "tiny", "--runs", "2", "--rounds", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  for (const char* family : {"native ", "ADO    "}) {
    for (const char* engine : {"SQLite      Oracle", "SQLite      SQL Server", "PostgreSQL  Oracle",
                               "PostgreSQL  SQL Server"}) {
      EXPECT_NE(r.out.find(std::string(family) + " " + engine), std::string::npos)
          << family << engine << "\n"
          << r.out;
    }
  }
}

TEST(XDbBenchTest, RefusesBadArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--size", "huge"}, {"--kinds", "odbc"}, {"--sqlite-db", "x.db"}, {"--rounds"}}) {
    EXPECT_EQ(programs::testing::RunProgram(XDB_BENCH_PATH, args).exit_code, 2) << args[0];
  }
}

}  // namespace
