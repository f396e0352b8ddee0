/*
 * Checks what ReadOnceValues returns for stored, absent, unreadable and changed settings. A test
 * writes a store file, builds an object on it and compares the four getters with the expected
 * values. Rewriting the store under a live object shows which values are kept, and a last test
 * makes the first use from several threads at once.
 */
#include "settings/read_once_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/settings/settings_store.h"

namespace settings {
namespace {

using testing::Dword;
using testing::SettingsFiles;
using testing::Text;

struct Expected {
  std::int32_t tunning_id;
  // Signed and one byte wide, so a stored 0x1FE is cut to 0xFE and reads as -2.
  std::int8_t sql_monitor;
  std::string sql_mon_user;
  std::string tmp_file_dir;
};

// Calls each getter once, so the first call for an object covers the first read and a second call
// shows what was kept.
void ExpectValues(ReadOnceValues& values, const Expected& expected, const std::string& what) {
  EXPECT_EQ(values.GetTunningID(), expected.tunning_id) << what;
  EXPECT_EQ(values.GetSqlMonitor(), expected.sql_monitor) << what;
  EXPECT_EQ(values.GetSqlMonUser(), expected.sql_mon_user) << what;
  EXPECT_EQ(values.GetTmpFileDir(), expected.tmp_file_dir) << what;
}

class ReadOnceValuesTest : public ::testing::Test {
 protected:
  // Points the temporary directory at the test's own, which makes the fallback for TmpFileDir
  // predictable.
  void SetUp() override { ::setenv("TMPDIR", files_.Dir().Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TMPDIR"); }
  // The slash is added because GetTmpFileDir returns its directory with a final one.
  std::string TempDirectory() const { return files_.Dir().Path().string() + "/"; }

  SettingsFiles files_;
};

TEST_F(ReadOnceValuesTest, StoredValuesAndTheirNothingFoundStates) {
  // Longer than the 255 characters that are kept.
  const std::string long_users(300, 'U');
  // 251 characters with the leading slash; the first 200 are kept and a slash is added, giving
  // 201.
  const std::string long_dir = "/" + std::string(250, 'd');
  struct Case {
    std::vector<std::string> lines;
    Expected expected;
    const char* what;
  } cases[] = {
      {{}, {0, 0, "", "/"}, "all absent: the key exists, so the directory is the root"},
      {{Dword("TunningID", 1), Dword("SqlMonitor", 2), Text("SqlMonUser", "OPER1;OPER2"),
        Text("TmpFileDir", "/var/log/grade")},
       {1, 2, "OPER1;OPER2", "/var/log/grade/"},
       "all set"},
      {{Dword("SqlMonitor", 256), Text("TmpFileDir", "/var/log/")},
       {0, 0, "", "/var/log/"},
       "only the lowest byte of SqlMonitor counts; a final '/' is kept"},
      {{Dword("SqlMonitor", 0x1FE), Dword("TunningID", 0x101)},
       {0x101, -2, "", "/"},
       "byte 0xFE is -2; TunningID is not cut"},
      {{Text("TunningID", "1"), Text("SqlMonitor", "1"), Text("TmpFileDir", "")},
       {0, 0, "", "/"},
       "integers stored as text read as nothing found"},
      {{Text("SqlMonUser", long_users), Text("TmpFileDir", long_dir)},
       {0, 0, long_users.substr(0, 255), long_dir.substr(0, 200) + "/"},
       "texts are cut"},
  };
  for (const Case& c : cases) {
    files_.WriteStore(c.lines);
    // A new object per case, since values already read would hide the rewritten store.
    ReadOnceValues values(files_.Store());
    ExpectValues(values, c.expected, c.what);
  }
}

TEST_F(ReadOnceValuesTest, UnreadableValuesFallBackToTheTemporaryDirectory) {
  // A directory stored with the wrong type leads to the temporary directory, whereas an absent one
  // under an existing key gives "/".
  files_.WriteStore({Dword("TmpFileDir", 5), Dword("SqlMonUser", 5)});
  ReadOnceValues values(files_.Store());
  ExpectValues(values, {0, 0, "", TempDirectory()}, "texts stored as numbers");

  ReadOnceValues no_key(files_.Dir() / "missing/registry.reg");
  ExpectValues(no_key, {0, 0, "", TempDirectory()}, "key cannot be opened");

  files_.WriteStore({"this is not a store"});
  ReadOnceValues broken(files_.Store());
  ExpectValues(broken, {0, 0, "", TempDirectory()}, "malformed store");
}

TEST_F(ReadOnceValuesTest, ValuesAreReadOnceUnlessTheyEqualTheNotReadMarker) {
  // 255 reads as byte 0xFF, which is -1. That and "LOADREG" are the markers for "not read yet", so
  // these two values are returned but looked up again at the next use.
  files_.WriteStore({Dword("TunningID", 1), Dword("SqlMonitor", 255), Text("SqlMonUser", "LOADREG"),
                     Text("TmpFileDir", "/a")});
  ReadOnceValues values(files_.Store());
  ExpectValues(values, {1, -1, "LOADREG", "/a/"}, "first use");
  files_.WriteStore({Dword("TunningID", 0), Dword("SqlMonitor", 3), Text("SqlMonUser", "OPER1"),
                     Text("TmpFileDir", "/b")});
  // SqlMonitor and SqlMonUser follow the new store; TunningID stays 1 and the directory stays
  // "/a/".
  ExpectValues(values, {1, 3, "OPER1", "/a/"}, "after the store changed");
}

TEST_F(ReadOnceValuesTest, ConcurrentFirstUsesAgree) {
  files_.WriteStore({Dword("TunningID", 1), Dword("SqlMonitor", 4), Text("SqlMonUser", "OPER1"),
                     Text("TmpFileDir", "/logs")});
  ReadOnceValues values(files_.Store());
  std::vector<std::thread> threads;
  // One counter per thread, so the threads share no element and need no lock; gtest checks the
  // totals after the join.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&values, &wrong, t] {
      if (values.GetTmpFileDir() != "/logs/") ++wrong[t];
      if (values.GetSqlMonUser() != "OPER1") ++wrong[t];
      if (values.GetSqlMonitor() != 4) ++wrong[t];
      if (values.GetTunningID() != 1) ++wrong[t];
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace settings
