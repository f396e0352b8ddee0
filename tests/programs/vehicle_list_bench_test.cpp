// The vehicle-list benchmark runs end to end on tiny data, on both engines, and reports a
// line for each engine and dialect. Its figures are not checked: that is the benchmark's job.
#include <gtest/gtest.h>

#include <string>

#include "tests/programs/program_process.h"

namespace {

TEST(VehicleListBenchTest, MeasuresBothDialectsOnBothEngines) {
  const auto r =
      programs::testing::RunProgram(VEHICLE_LIST_BENCH_PATH, {"--size", "tiny", "--rounds", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* line : {"SQLite      Oracle", "SQLite      SQL Server", "PostgreSQL  Oracle",
                           "PostgreSQL  SQL Server"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }
  EXPECT_EQ(programs::testing::RunProgram(VEHICLE_LIST_BENCH_PATH, {"--size", "huge"}).exit_code,
            2);
}

}  // namespace
