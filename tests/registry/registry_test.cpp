// TRegistry as the settings code uses it: keys, typed values, writes and their failures.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "registry_test_files.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

// Has no root name: a new TRegistry starts at HKEY_LOCAL_MACHINE, as the file content expected
// below shows.
const char kSettingsKey[] = "Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv";
const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Store() only names a file in the test's directory and creates nothing, so a test can start from
// a missing store or write one first.
class RegistryTest : public RegistryFilesTest {
 protected:
  fs::path Store() const { return Path("registry.reg"); }
  // Sorted because a directory is listed in no fixed order. Tests compare the whole list to see
  // that no temporary file stays behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RegistryTest, SettingsKeyIsCreatedOnAMissingFileAndFilled) {
  TRegistry registry(Store());
  // A missing file counts as an empty store: the answer is false, not an exception.
  EXPECT_FALSE(registry.OpenKey(kSettingsKey, false));
  EXPECT_FALSE(registry.KeyExists(kSettingsKey));
  EXPECT_FALSE(fs::exists(Store()));  // reading never makes the file

  ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
  // Creating a key writes the store at once, before the key has a value.
  EXPECT_EQ(ReadBytes(Store()),
            kHeader +
                "[HKEY_LOCAL_MACHINE\\Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv]"
                "\r\n\r\n");
  EXPECT_FALSE(registry.ValueExists("DBConnType"));
  registry.WriteString("DBConnType", "CORELAB");
  registry.WriteInteger("MaxPoolSize", 100);
  registry.WriteInteger("MinPoolSize", -2);
  registry.WriteString("maxpoolsize", "was a dword");  // same value, in place, name kept
  EXPECT_TRUE(registry.ValueExists("dbconntype"));     // this object sees its own writes
  registry.CloseKey();

  // A second object has nothing from the first in memory, so it can only see what reached the
  // file.
  TRegistry other(Store());
  // A leading and a trailing backslash are accepted, and case is ignored.
  ASSERT_TRUE(other.OpenKey("\\software\\vandora\\sistemas integrados vandora\\websrv\\", false));
  EXPECT_EQ(other.GetValueNames(),
            (std::vector<std::string>{"DBConnType", "MaxPoolSize", "MinPoolSize"}));
  EXPECT_EQ(other.ReadString("DBConnType"), "CORELAB");
  EXPECT_EQ(other.ReadString("MaxPoolSize"), "was a dword");
  EXPECT_EQ(other.ReadInteger("MinPoolSize"), -2);
  EXPECT_TRUE(other.DeleteValue("minpoolsize"));
  // The value went with the call above, so the result tells whether there was something to delete.
  EXPECT_FALSE(other.DeleteValue("MinPoolSize"));
  EXPECT_EQ(ReadBytes(Store()),
            kHeader +
                "[HKEY_LOCAL_MACHINE\\Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv]"
                "\r\n\"DBConnType\"=\"CORELAB\"\r\n\"MaxPoolSize\"=\"was a dword\"\r\n\r\n");
  // The lock file stays next to the store after the writes; nothing else does.
  EXPECT_EQ(Files(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// Reads never convert: the string "12" is no integer and the dword 12 is no string. Binary has as
// many bytes as a dword and still reads as neither.
TEST_F(RegistryTest, TypedReadsFailForMissingValuesAndOtherTypes) {
  WriteBytes(Store(), kHeader +
                          "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
                          "\"Text\"=\"12\"\r\n"
                          "\"Number\"=dword:0000000c\r\n"
                          "\"Binary\"=hex:0c,00,00,00\r\n");
  TRegistry registry(Store());
  EXPECT_THROW(registry.ReadString("Text"), ERegistryException);  // no key open yet
  EXPECT_THROW(registry.GetValueNames(), ERegistryException);
  // The same object works once a key is open; the exceptions above did not spoil it.
  ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\X"));
  const struct {
    const char* name;
    bool reads_as_string;
    bool reads_as_integer;
  } cases[] = {
      {"Text", true, false},
      {"Number", false, true},
      {"Binary", false, false},
      {"Missing", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reads_as_string) {
      EXPECT_EQ(registry.ReadString(c.name), "12");
    } else {
      EXPECT_THROW(registry.ReadString(c.name), ERegistryException);
    }
    if (c.reads_as_integer) {
      EXPECT_EQ(registry.ReadInteger(c.name), 12);
    } else {
      EXPECT_THROW(registry.ReadInteger(c.name), ERegistryException);
    }
  }
  EXPECT_EQ(registry.GetDataType("Number"), ValueType::kDword);
  EXPECT_THROW(registry.GetDataType("Missing"), ERegistryException);
  try {
    registry.ReadInteger("Text");
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(),
              "Value \"Text\" of key HKEY_LOCAL_MACHINE\\Software\\X is a string, not a dword");
  }
}

// A key exists if it has a section or if any section lies below it. The store here has none for
// Software\A or Software\A\B, and spells their names in several ways.
TEST_F(RegistryTest, KeysExistThroughTheirSubkeysAndDeleteWithThem) {
  WriteBytes(Store(), kHeader +
                          "[HKEY_LOCAL_MACHINE\\Software\\A\\B\\C]\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Z]\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\software\\a\\D]\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\A\\b\\E\\F]\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\Software\\A\\Other]\r\n\r\n");
  TRegistry registry(Store());
  EXPECT_TRUE(registry.KeyExists("Software\\A\\B"));  // no section of its own
  EXPECT_FALSE(registry.KeyExists("Software\\A\\B\\C\\G"));
  // The two literals join to Software\A\B\\C, which has an empty name in the middle. Such a path
  // is simply not found, and below it cannot be created either.
  EXPECT_FALSE(
      registry.KeyExists("Software\\A\\B\\"
                         "\\C"));
  EXPECT_FALSE(registry.OpenKey("Software\\\\A", true));
  ASSERT_TRUE(registry.OpenKey("Software\\A", false));
  // B comes from both B\C and b\E\F but is listed once, spelled as it was first read. Other is
  // missing because it belongs to another root.
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"B", "D"}));
  EXPECT_TRUE(registry.GetValueNames().empty());
  ASSERT_TRUE(registry.OpenKey("", false));  // the root
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"Software"}));

  // A value for a key without a section gives it one, after the last key, spelled as the
  // keys on its way are.
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\A\\B", true));
  // Until this write the key existed only through its subkeys.
  registry.WriteString("V", "1");
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\A\\NEW", true));
  // The sections read with other spellings of Software\A now say it as its first one does.
  EXPECT_EQ(ReadBytes(Store()), kHeader +
                                    "[HKEY_LOCAL_MACHINE\\Software\\A\\B\\C]\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\Z]\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\A\\D]\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\A\\B\\E\\F]\r\n\r\n"
                                    "[HKEY_CLASSES_ROOT\\Software\\A\\Other]\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\A\\B]\r\n\"V\"=\"1\"\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\A\\NEW]\r\n\r\n");

  EXPECT_FALSE(registry.DeleteKey("Software\\Nothing"));
  // The empty path means the root, which cannot be deleted.
  EXPECT_FALSE(registry.DeleteKey(""));
  // Takes the key's own section and those of B\C and B\E\F, although the path is in lower case.
  EXPECT_TRUE(registry.DeleteKey("software\\a\\b"));
  EXPECT_FALSE(registry.KeyExists("Software\\A\\B"));
  ASSERT_TRUE(registry.OpenKey("Software\\A", false));
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"D", "NEW"}));
  registry.SetRootKey(RootKey::kClassesRoot);
  // Deleting under one root leaves a like-named branch of another alone.
  EXPECT_TRUE(registry.KeyExists("Software\\A\\Other"));
}

// The format is line-based, so a line break inside a name or a string would start a new line in
// the file. Writes throw, while OpenKey reports the same fault by returning false. Either of \r
// and \n alone is enough.
TEST_F(RegistryTest, LineBreaksAreRefusedAndChangeNothing) {
  TRegistry registry(Store());
  ASSERT_TRUE(registry.OpenKey("Software\\X", true));
  const std::string before = ReadBytes(Store());
  EXPECT_THROW(registry.WriteString("A", "line 1\r\nline 2"), ERegistryException);
  EXPECT_THROW(registry.WriteString("A\nB", "x"), ERegistryException);
  EXPECT_THROW(registry.WriteInteger("A\rB", 1), ERegistryException);
  EXPECT_FALSE(registry.OpenKey("Software\nX", true));
  EXPECT_EQ(ReadBytes(Store()), before);
}

// Root is not stopped by permissions, so the failure comes from a file size limit.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so an object should live only around the write that is
  // to fail. Only the soft limit is lowered: with the hard one untouched, the destructor may raise
  // it again without privileges. The signal is ignored first, since its default action ends the
  // process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failing write() instead of a signal
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // signal active again.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

// A write that fails halfway must be invisible afterwards: in the file, in the object that tried
// it and in the directory.
TEST_F(RegistryTest, FailedWritesThrowAndLeaveTheStoreAsItWas) {
  TRegistry registry(Store());
  ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
  registry.WriteString("StringConex", "old");
  const std::string before = ReadBytes(Store());
  {
    // The old store is far below 4096 bytes and the new one needs over 100000, so the write starts
    // and then fails.
    FileSizeLimit limit(4096);
    try {
      registry.WriteString("Big", std::string(100000, 'x'));
      ADD_FAILURE() << "written";
    } catch (const ERegistryException& e) {
      EXPECT_NE(e.Message().find(Store().string() + ": cannot write the new content"),
                std::string::npos)
          << e.Message();
    }
  }
  EXPECT_EQ(ReadBytes(Store()), before);
  // The object must not keep the value in memory either, or it would report data the file lacks.
  EXPECT_FALSE(registry.ValueExists("Big"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));

  // Only the file is made: a missing directory means the key cannot be created.
  TRegistry nowhere(Path("missing") / "registry.reg");
  // Here the failure shows as false and not as an exception.
  EXPECT_FALSE(nowhere.OpenKey(kSettingsKey, true));
  EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(RegistryTest, ReplacedStoreKeepsItsPermissionsAndItsLink) {
  // With umask 022 a new file made with mode 0666 gets 0644. Setting it here keeps the result
  // independent of the caller's umask.
  const mode_t old_umask = ::umask(022);
  TRegistry fresh(Store());
  ASSERT_TRUE(fresh.OpenKey("Software\\X", true));
  ::umask(old_umask);
  EXPECT_EQ(fs::status(Store()).permissions(), fs::perms(0644));

  // A mode other than the one a new file gets, so the check after the write tells a kept mode from
  // a default one.
  fs::permissions(Store(), fs::perms(0640));
  fresh.WriteString("A", "1");
  EXPECT_EQ(fs::status(Store()).permissions(), fs::perms(0640));

  // Writing through the link must replace the file it points to. Replacing the link itself would
  // leave a separate copy, and B would never show up in the real store.
  fs::create_symlink(Store(), Path("link.reg"));
  TRegistry linked(Path("link.reg"));
  ASSERT_TRUE(linked.OpenKey("Software\\X", false));
  linked.WriteString("B", "2");
  EXPECT_TRUE(fs::is_symlink(Path("link.reg")));
  // Opening the key again makes the first object take in what the other one wrote.
  ASSERT_TRUE(fresh.OpenKey("Software\\X", false));
  EXPECT_EQ(fresh.ReadString("B"), "2");
}

TEST_F(RegistryTest, DefaultFileComesFromTheEnvironment) {
  const char* saved = std::getenv("GRADE_REGISTRY");
  // Copied because setenv may invalidate the pointer from getenv. The pointer itself serves later
  // only to tell an unset variable from an empty one.
  const std::string saved_value = saved ? saved : "";
  ::setenv("GRADE_REGISTRY", Store().c_str(), 1);
  EXPECT_EQ(DefaultRegistryFile(), Store());
  ::unsetenv("GRADE_REGISTRY");
  EXPECT_EQ(DefaultRegistryFile(), fs::path("/etc/grade/registry.reg"));
  // A variable that was not set needs nothing more, as unsetenv has already left it so.
  if (saved) ::setenv("GRADE_REGISTRY", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace platform::registry
