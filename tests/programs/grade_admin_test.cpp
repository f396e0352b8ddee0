// Runs the built grade-admin against private stores and key files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/Srv_Registro.h"
#include "settings/cipher_key_file.h"
#include "tests/settings/temp_dir.h"

extern char** environ;

namespace settings {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class GradeAdminTest : public ::testing::Test {
 protected:
  std::filesystem::path Store() const { return dir_ / "registry.reg"; }
  std::filesystem::path KeyFile() const { return dir_ / "cipher.key"; }

  // Runs the tool with `args` and, unless they name their own, this test's store and key file.
  Result Admin(std::vector<std::string> args, const std::string& input = "") const {
    for (const char* option : {"--registry", "--keyfile"}) {
      if (std::find(args.begin(), args.end(), option) != args.end()) continue;
      const auto path = std::string(option) == "--registry" ? Store() : KeyFile();
      args.insert(args.begin(), {option, path.string()});
    }
    return Run(args, input, {});
  }

  // Runs the tool with exactly `args`; `env` entries ("NAME=value") are added to the
  // environment, from which GRADE_REGISTRY and GRADE_KEYFILE are otherwise removed.
  Result Run(const std::vector<std::string>& args, const std::string& input,
             const std::vector<std::string>& env) const {
    const auto in_file = dir_ / "stdin";
    const auto out_file = dir_ / "stdout";
    const auto err_file = dir_ / "stderr";
    WriteFile(in_file, input);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("GRADE_REGISTRY=", 0) == 0 || entry.rfind("GRADE_KEYFILE=", 0) == 0) continue;
      env_strings.push_back(entry);
    }
    env_strings.insert(env_strings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : env_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings{GRADE_ADMIN_PATH};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_strings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Result result;
    const int spawned =
        posix_spawn(&pid, GRADE_ADMIN_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << GRADE_ADMIN_PATH;
      return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out_file);
    result.err = ReadFile(err_file);
    return result;
  }

  void ExpectOk(const Result& result) const { EXPECT_EQ(result.exit_code, 0) << result.err; }

  Settings LoadStore() const {
    Settings loaded;
    loaded.Load(Store(), KeyFile(), Settings::Access::kReadOnly);
    return loaded;
  }

  // A store with the two demo ids: 211 on Oracle (connect string from standard input) and
  // 212 on SQL Server.
  void SetUpTwoIds() const {
    ExpectOk(Admin({"create-key"}));
    ExpectOk(Admin({"set-connect", "--id", "211", "--connect-string", "-", "--used-database",
                    "ORACLE", "--owner", "GRADE"},
                   "Password=tiger1;User ID=scott;Data Source=ORCL\n"));
    ExpectOk(Admin({"set-connect", "--id=212", "--connect-string",
                    "Provider=SQLOLEDB;Data Source=h;User ID=sa;Password=tiger2", "--used-database",
                    "MSSQL", "--owner", "dbo"}));
  }

  TempDir dir_;
};

TEST_F(GradeAdminTest, ShowResolvesTheSettingsAndMasksEveryPassword) {
  SetUpTwoIds();
  const Result all = Admin({"show"});
  ExpectOk(all);
  EXPECT_NE(all.out.find("DBConnType:      CORELAB"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("connection id    211\n"
                         "  connect string scott/***@ORCL\n"
                         "  UsedDatabase   ORACLE\n"
                         "  DBOwner        GRADE\n"
                         "  server type    xdtCR_Oracle (0)\n"),
            std::string::npos)
      << all.out;
  EXPECT_NE(
      all.out.find("connection id    212\n"
                   "  connect string Provider=SQLOLEDB;Data Source=h;User ID=sa;Password=***\n"
                   "  UsedDatabase   MSSQL\n"
                   "  DBOwner        dbo\n"
                   "  server type    xdtCR_MSSQL (1)\n"),
      std::string::npos)
      << all.out;

  // An id without entries resolves to those of 211, as the server resolves it.
  const Result one = Admin({"show", "--id", "300"});
  ExpectOk(one);
  EXPECT_NE(one.out.find("connection id    300\n  connect string scott/***@ORCL\n"),
            std::string::npos)
      << one.out;
  EXPECT_EQ(one.out.find("212"), std::string::npos);

  for (const Result* result : {&all, &one}) {
    EXPECT_EQ(result->out.find("tiger"), std::string::npos) << result->out;
    EXPECT_EQ(result->err.find("tiger"), std::string::npos) << result->err;
  }
  EXPECT_EQ(ReadFile(Store()).find("tiger"), std::string::npos) << "stored in the clear";
}

TEST_F(GradeAdminTest, WhatTheToolEnciphersTheLoaderDeciphers) {
  SetUpTwoIds();
  const Settings loaded = LoadStore();
  EXPECT_EQ(loaded.ConnectString("211"), "scott/tiger1@ORCL");
  EXPECT_EQ(loaded.ConnectString("212"),
            "Provider=SQLOLEDB;Data Source=h;User ID=sa;Password=tiger2");
  EXPECT_EQ(loaded.DBOwner("212"), "dbo");
}

TEST_F(GradeAdminTest, SetConnectReplacesTheValueTheLoaderUses) {
  ExpectOk(Admin({"create-key"}));
  WriteFile(dir_ / "old.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv]\r\n"
            "\"DBConnType\"=\"ADO\"\r\n\"StringConex\"=\"\"\r\n\"usedDATABASE\"=\"MSSQL\"\r\n"
            "\r\n");
  ExpectOk(Admin({"import", (dir_ / "old.reg").string()}));
  // An owner with the characters the store must escape, and one outside ASCII.
  ExpectOk(Admin({"set-connect", "--id", "211", "--connect-string", "User ID=a;Password=b",
                  "--used-database", "ORACLE", "--owner", "Jo\xC3\xA3o \"q\" \\x"}));
  const Settings loaded = LoadStore();
  EXPECT_EQ(loaded.ConnectString("211"), "User ID=a;Password=b") << "ADO keeps the full form";
  EXPECT_EQ(loaded.UsedDatabase("211"), "ORACLE");
  EXPECT_EQ(loaded.DBOwner("211"), "Jo\xE3o \"q\" \\x");
  EXPECT_EQ(loaded.ConnectionIds(), std::vector<std::string>{"211"})
      << "the existing names were reused, no second entry for 211 was added";
  const Result shown = Admin({"show"});
  EXPECT_NE(shown.out.find("  DBOwner        Jo\xC3\xA3o \"q\" \\x\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("  server type    xdtADO_Oracle (2)\n"), std::string::npos) << shown.out;
}

TEST_F(GradeAdminTest, FailedCommandsLeaveStoreAndKeyFileAsTheyWere) {
  SetUpTwoIds();
  WriteFile(dir_ / "bad.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\"
            "Software\\X]\r\n\"A\"=\"1\"\r\nnot a value line\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"set-connect", "--id", "5", "--connect-string", "x", "--used-database", "oracle"},
       "",
       1,
       "ORACLE or MSSQL"},
      {{"set-connect", "--id", "5", "--connect-string", "-"}, "\n", 1, "connect string is empty"},
      {{"set-connect", "--id", "5", "--connect-string", "-"}, "a\nb\n", 1, "line breaks"},
      {{"set-connect", "--id", "", "--connect-string", "x"}, "", 1, "must not be empty"},
      {{"set-connect", "--id", "5", "--connect-string", "-"},
       "Password=\xE2\x82\xAC\xE4\xB8\xAD",
       1,
       "outside Windows-1252"},
      {{"set-connect", "--id", "5", "--connect-string", "x", "--keyfile",
        (dir_ / "none.key").string()},
       "",
       1,
       "none.key"},
      {{"set-connect", "--connect-string", "x"}, "", 2, "needs --id"},
      {{"set-connect", "--id", "5", "--connect-string"}, "", 2, "needs a value"},
      {{"show", "--force"}, "", 2, "does not apply"},
      {{"frobnicate"}, "", 2, "unknown command"},
      {{"import", (dir_ / "bad.reg").string()}, "", 1, "bad.reg"},
      {{"import", (dir_ / "missing.reg").string()}, "", 1, "missing.reg"},
      {{"create-key"}, "", 1, "already exists"},
  };
  const std::string store_before = ReadFile(Store());
  const std::string key_before = ReadFile(KeyFile());
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    const Result result = Admin(c.args, c.input);
    EXPECT_EQ(result.exit_code, c.exit_code) << line << result.err;
    EXPECT_NE(result.err.find("grade-admin: "), std::string::npos) << line;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << line << result.err;
    EXPECT_EQ(ReadFile(Store()), store_before) << line;
    EXPECT_EQ(ReadFile(KeyFile()), key_before) << line;
  }

  // A store that cannot be written: writers lock "<store>.lock", and a directory there makes
  // the write fail (also for root).
  const std::string lock = Store().string() + ".lock";
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  const Result result = Admin({"set-connect", "--id", "211", "--connect-string", "x",
                               "--used-database", "MSSQL", "--owner", "o"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("grade-admin: "), std::string::npos);
  EXPECT_EQ(ReadFile(Store()), store_before);
}

TEST_F(GradeAdminTest, KeyFileOthersCanReadIsRefused) {
  SetUpTwoIds();
  ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
  const std::string store_before = ReadFile(Store());
  for (const auto& args :
       {std::vector<std::string>{"show"},
        std::vector<std::string>{"set-connect", "--id", "5", "--connect-string", "x"}}) {
    const Result result = Admin(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("too open"), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFile(Store()), store_before);
}

TEST_F(GradeAdminTest, CreateKeyMakesAnOwnerOnlyFileAndNeverPrintsIt) {
  const Result created = Admin({"create-key"});
  ExpectOk(created);
  struct stat info {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  const std::string scrambled = ReadKeyFile(KeyFile()).Scrambled();
  const std::string before = ReadFile(KeyFile());
  const Result forced = Admin({"create-key", "--force"});
  ExpectOk(forced);
  EXPECT_NE(ReadFile(KeyFile()), before);
  EXPECT_NE(forced.err.find("set again"), std::string::npos) << forced.err;
  for (const Result* result : {&created, &forced}) {
    EXPECT_EQ(result->out.find(scrambled.substr(0, 20)), std::string::npos);
    EXPECT_EQ(result->err.find(scrambled.substr(0, 20)), std::string::npos);
  }
}

TEST_F(GradeAdminTest, ExportThenImportGivesTheSameSettings) {
  SetUpTwoIds();
  const auto exported = dir_ / "export.reg";
  ExpectOk(Admin({"export", exported.string()}));
  const Result original = Admin({"show"});
  std::filesystem::rename(Store(), dir_ / "old-store.reg");
  ExpectOk(Admin({"import", exported.string()}));
  EXPECT_EQ(Admin({"show"}).out, original.out);
  ExpectOk(Admin({"export", (dir_ / "export16.reg").string(), "--utf16"}));
  EXPECT_EQ(ReadFile(dir_ / "export16.reg").substr(0, 2), "\xFF\xFE");
}

TEST_F(GradeAdminTest, LocationsComeFromTheEnvironmentWithoutOptions) {
  SetUpTwoIds();
  const Result result =
      Run({"show", "--id", "212"}, "",
          {"GRADE_REGISTRY=" + Store().string(), "GRADE_KEYFILE=" + KeyFile().string()});
  ExpectOk(result);
  EXPECT_NE(result.out.find("server type    xdtCR_MSSQL (1)"), std::string::npos) << result.out;

  const Result missing = Run({"show"}, "", {"GRADE_REGISTRY=" + (dir_ / "none.reg").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("has no key"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.reg"));
}

}  // namespace
}  // namespace settings
