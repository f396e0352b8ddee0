/*
 * Loads settings from real store and key files in a temporary directory and checks what the
 * lookups answer. Most tests write a store, load it into a Settings object of their own through
 * LoadFrom and compare the per-id lookups with ExpectLookups. Lookups with an empty id depend on
 * the id bound to the calling thread, which is kept outside the Settings object, so each test that
 * binds an id also unbinds it. The last test uses the process-wide functions instead; they load
 * once per process, so nothing else here may call LoadSettings before it.
 */
#include "settings/Srv_Registro.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/settings/settings_store.h"

namespace settings {
namespace {

using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;
using testing::Dword;
using testing::Enciphered;
using testing::ReadFile;
using testing::SettingsFiles;
using testing::Text;

// Binds the calling thread for the life of the object.
class ScopedBinding {
 public:
  explicit ScopedBinding(const std::string& id) { BindThreadConnectionId(CurrentThreadId(), id); }
  // Takes back the latest binding of the thread, after which the one before it counts again.
  // Nested objects must therefore end in reverse order of their creation, as scopes make them do.
  ~ScopedBinding() { UnbindThreadConnectionId(CurrentThreadId()); }
};

// By default this loads with loader access, which may write a missing DBConnType back into the
// store. Pass kReadOnly where the file has to stay as it was written. An exception from Load
// reaches the caller.
Settings LoadFrom(const SettingsFiles& files, Settings::Access access = Settings::Access::kLoader) {
  Settings settings;
  settings.Load(files.Store(), files.KeyFile(), access);
  return settings;
}

// The expected answers of the three per-id lookups; an empty id asks for the id bound to the
// calling thread.
struct LookupCase {
  const char* id;
  const char* connect_string;
  const char* used_database;
  const char* owner;
};

// Call this on the thread whose binding is meant, because an empty id is resolved at each lookup
// and not when the settings are loaded.
void ExpectLookups(const Settings& settings, std::initializer_list<LookupCase> cases) {
  for (const LookupCase& c : cases) {
    EXPECT_EQ(settings.ConnectString(c.id), c.connect_string) << "id " << c.id;
    EXPECT_EQ(settings.UsedDatabase(c.id), c.used_database) << "id " << c.id;
    EXPECT_EQ(settings.DBOwner(c.id), c.owner) << "id " << c.id;
  }
}

// What follows the prefix is the id, and a bare name such as StringConex belongs to 211. Each of
// the three lookups falls back by itself: 212 has its own connect string and database but takes
// the owner of 211.
TEST(Settings, IdsComeFromTheNameSuffixAndFallBackTo211) {
  SettingsFiles files;
  files.WriteStore({
      Enciphered("StringConex", "conex 211"),
      Enciphered("StringConex212", "User ID=u212;Password=p212;Data Source=d212"),
      Text("UsedDatabase212", "ORACLE"),
      Enciphered("stringconex5", "conex 5"),
      Enciphered("XStringConex5", "conex x5"),
      Enciphered("StringConexX5", "conex X5, second"),
      Text("DBOwner", "OWNER211"),
      Text("DBOwnerX5", "owner X5"),
      Text("DBOwner7", ""),
  });
  const Settings settings = LoadFrom(files);
  ExpectLookups(settings, {
                              {"211", "conex 211", "", "OWNER211"},
                              {"212", "u212/p212@d212", "ORACLE", "OWNER211"},
                              {"5", "conex 5", "", "OWNER211"},
                              // XStringConex5 minus 11 characters; ids ignore case and
                              // the first entry of an id counts.
                              {"x5", "conex x5", "", "owner X5"},
                              {"X5", "conex x5", "", "owner X5"},
                              // No entry, or an empty one: the entries of 211.
                              {"999", "conex 211", "", "OWNER211"},
                              {"7", "conex 211", "", "OWNER211"},
                          });
  // Ids appear in the order in which the store first names them and in the spelling met first. 7
  // is listed although its one value is empty and its lookups answer with the entries of 211.
  EXPECT_EQ(settings.ConnectionIds(), (std::vector<std::string>{"211", "212", "5", "x5", "7"}))
      << "x5 and X5 are one id";
}

// A prefix is found anywhere in the name, but its length is cut from the front.
// UsedDatabaseDBOwner7 contains UsedDatabase, 12 characters, which leaves DBOwner7, and also
// DBOwner, 7 characters, which leaves abaseDBOwner7. One value thus becomes a database under one
// id and an owner under another.
TEST(Settings, NameMatchingSeveralPrefixesAddsAnEntryForEach) {
  SettingsFiles files;
  files.WriteStore({Text("UsedDatabaseDBOwner7", "ORACLE")});
  const Settings settings = LoadFrom(files);
  EXPECT_EQ(settings.UsedDatabase("DBOwner7"), "ORACLE");
  EXPECT_EQ(settings.DBOwner("abaseDBOwner7"), "ORACLE");  // minus "UsedDat"
}

// The short form picks user, password and data source by name, whatever their order or case, and
// drops other parts such as Extra. A part that is missing leaves its place empty while the
// separators stay, as in "Us/Pw@" and "/@Ds". In the other cases the stored text comes back
// unchanged.
TEST(Settings, OracleShortFormNeedsCorelabAndExactlyOracle) {
  const std::string stored = "password=Pw;user id=Us;Data Source=Ds;Extra=1";
  struct Case {
    const char* db_conn_type;  // nullptr: absent
    std::string used_database;
    std::string stored;
    std::string expected;
  } cases[] = {
      {nullptr, "ORACLE", stored, "Us/Pw@Ds"},
      {"corelab", "ORACLE", stored, "Us/Pw@Ds"},
      {"CORELAB", "ORACLE", "User ID=Us;Password=Pw", "Us/Pw@"},
      {"CORELAB", "ORACLE", "Data Source=Ds", "/@Ds"},
      {"CORELAB", "oracle", stored, stored},
      {"CORELAB", "MSSQL", stored, stored},
      {"ADO", "ORACLE", stored, stored},
  };
  for (const Case& c : cases) {
    SettingsFiles files;
    // A null type leaves the line out of the store, so the default CORELAB applies. The "corelab"
    // row passes too because the loader raises this value to capitals; UsedDatabase gets no such
    // treatment, so "oracle" does not count.
    if (c.db_conn_type != nullptr) {
      files.WriteStore({Text("DBConnType", c.db_conn_type), Enciphered("StringConex", c.stored),
                        Text("UsedDatabase", c.used_database)});
    } else {
      files.WriteStore(
          {Enciphered("StringConex", c.stored), Text("UsedDatabase", c.used_database)});
    }
    EXPECT_EQ(LoadFrom(files).ConnectString("211"), c.expected)
        << (c.db_conn_type ? c.db_conn_type : "(absent)") << " " << c.used_database;
  }
}

TEST(Settings, ScalarValuesAndTheirDefaults) {
  SettingsFiles files;
  // This store holds nothing but DBConnType, so the other values checked after it are the loader's
  // defaults. SetOraSession is stored as a number but handed out as text.
  files.WriteStore({Text("DBConnType", "corelab")});
  Settings settings = LoadFrom(files);
  EXPECT_EQ(settings.DBConnType(), "CORELAB");
  EXPECT_EQ(settings.SetOraSession(), "1");
  EXPECT_FALSE(settings.Pooling());
  EXPECT_EQ(settings.MaxPoolSize(), 100);
  EXPECT_EQ(settings.MinPoolSize(), 0);

  // 0xFFFFFFFF is stored as dword:ffffffff and read as a signed 32-bit number, hence the -1
  // expected for MinPoolSize.
  files.WriteStore({Text("DBConnType", "Ado"), Dword("SetOraSession", 0), Dword("Pooling", 1),
                    Dword("MaxPoolSize", 7), Dword("MinPoolSize", 0xFFFFFFFF)});
  settings = LoadFrom(files);
  EXPECT_EQ(settings.DBConnType(), "ADO");
  EXPECT_EQ(settings.SetOraSession(), "0");
  EXPECT_TRUE(settings.Pooling());
  EXPECT_EQ(settings.MaxPoolSize(), 7);
  EXPECT_EQ(settings.MinPoolSize(), -1);

  files.WriteStore({Dword("Pooling", 2)});
  EXPECT_FALSE(LoadFrom(files).Pooling()) << "only \"1\" turns pooling on";
}

TEST(Settings, MissingDBConnTypeIsWrittenBackByTheLoaderOnly) {
  SettingsFiles files;
  files.WriteStore({Dword("Pooling", 1)});
  const std::string before = ReadFile(files.Store());
  // Read-only access reports the same default but must leave the file exactly as it was, which the
  // comparison of the whole text shows.
  EXPECT_EQ(LoadFrom(files, Settings::Access::kReadOnly).DBConnType(), "CORELAB");
  EXPECT_EQ(ReadFile(files.Store()), before);

  EXPECT_EQ(LoadFrom(files).DBConnType(), "CORELAB");
  // Opens the store apart from the Settings object, to see that the default really reached it and
  // that writing it kept the Pooling value already there.
  TRegistry registry(files.Store());
  registry.SetRootKey(RootKey::kLocalMachine);
  ASSERT_TRUE(registry.OpenKeyReadOnly(kSettingsKey));
  EXPECT_EQ(registry.ReadString("DBConnType"), "CORELAB");
  EXPECT_EQ(registry.ReadInteger("Pooling"), 1);
}

// Writing the default back is optional for the loader: when it fails, no exception leaves Load,
// the default still holds in memory and the other values are read as usual.
TEST(Settings, StoreTheLoaderMayNotWriteStillLoads) {
  SettingsFiles files;
  files.WriteStore({Dword("MaxPoolSize", 3)});
  // Writers lock "<store>.lock"; a directory in its place makes every write fail, also for
  // root.
  std::filesystem::create_directory(files.Store().string() + ".lock");
  const std::string before = ReadFile(files.Store());
  const Settings settings = LoadFrom(files);
  EXPECT_EQ(settings.DBConnType(), "CORELAB");
  EXPECT_EQ(settings.MaxPoolSize(), 3);
  EXPECT_EQ(ReadFile(files.Store()), before);
}

TEST(Settings, KeyThatCannotBeOpenedLoadsNothing) {
  // The constructor writes the key file alone, so the regular store path does not exist in this
  // test either.
  SettingsFiles files;
  Settings settings;
  // The store cannot be created in a directory that does not exist.
  settings.Load(files.Dir() / "missing/registry.reg", files.KeyFile());
  // Without an open key even the defaults are not applied: DBConnType is empty and not CORELAB,
  // and MaxPoolSize is 0 and not 100. Load reports this by no exception.
  EXPECT_EQ(settings.DBConnType(), "");
  EXPECT_EQ(settings.SetOraSession(), "");
  EXPECT_FALSE(settings.Pooling());
  EXPECT_EQ(settings.MaxPoolSize(), 0);
  EXPECT_EQ(settings.MinPoolSize(), 0);
  EXPECT_EQ(settings.ConnectString("211"), "");
  EXPECT_TRUE(settings.ConnectionIds().empty());

  // A read-only load of a missing store finds no key and creates nothing.
  EXPECT_EQ(LoadFrom(files, Settings::Access::kReadOnly).DBConnType(), "");
  EXPECT_FALSE(std::filesystem::exists(files.Store()));
}

TEST(Settings, FailedLoadPropagatesAndKeepsThePreviousState) {
  struct Case {
    std::string bad_line;
    const char* what;
  } cases[] = {
      {Text("SetOraSession", "1"), "integer stored as text"},
      {Text("MaxPoolSize", "100"), "integer stored as text"},
      {Dword("DBOwner5", 1), "per-database value stored as a number"},
      {Text("StringConex9", "not base64!"), "undecipherable connect string"},
  };
  for (const Case& c : cases) {
    SettingsFiles files;
    files.WriteStore({Enciphered("StringConex", "good"), Dword("MaxPoolSize", 5)});
    Settings settings = LoadFrom(files);
    // The changed connect string stands before the bad line. A load that stored values as it met
    // them would already have replaced "good" when the exception comes; the new state must take
    // over only once everything has been read.
    files.WriteStore({Enciphered("StringConex", "changed"), c.bad_line});
    EXPECT_THROW(settings.Load(files.Store(), files.KeyFile()), platform::base::Exception)
        << c.what;
    EXPECT_EQ(settings.ConnectString("211"), "good") << c.what;
    // The second store holds no usable MaxPoolSize, so a 100 here would mean that the defaults of
    // the failed load got through.
    EXPECT_EQ(settings.MaxPoolSize(), 5) << c.what;
  }
}

TEST(Settings, KeyFileIsNeededOnlyForNonEmptyConnectStrings) {
  SettingsFiles files;
  std::filesystem::remove(files.KeyFile());
  files.WriteStore({Text("StringConex", ""), Text("UsedDatabase", "MSSQL")});
  EXPECT_EQ(LoadFrom(files).UsedDatabase(""), "MSSQL");

  // Enciphered takes the key from TestKey in memory, so a proper value can be written although the
  // key file is gone. Loading it must fail with an error that names the missing file.
  files.WriteStore({Enciphered("StringConex", "secret")});
  try {
    LoadFrom(files);
    FAIL() << "loaded without a key file";
  } catch (const EKeyFileError& e) {
    EXPECT_NE(e.Message().find(files.KeyFile().string()), std::string::npos) << e.Message();
  }
}

TEST(Settings, EmptyIdUsesTheCallingThreadsBinding) {
  SettingsFiles files;
  files.WriteStore({Enciphered("StringConex", "conex 211"), Text("DBOwner", "owner 211"),
                    Enciphered("StringConex212", "User ID=u;Password=p;Data Source=d"),
                    Text("UsedDatabase212", "ORACLE"), Text("DBOwner212", "owner 212")});
  const Settings settings = LoadFrom(files);
  ExpectLookups(settings, {{"", "conex 211", "", "owner 211"}});
  {
    ScopedBinding binding("212");
    ExpectLookups(settings, {{"", "u/p@d", "ORACLE", "owner 212"}});
    {
      // 213 has no entries, so its lookups fall back to 211 and not to the outer binding 212. When
      // the inner object ends, 212 is in force again.
      ScopedBinding inner("213");
      ExpectLookups(settings, {{"", "conex 211", "", "owner 211"}});
    }
    ExpectLookups(settings, {{"", "u/p@d", "ORACLE", "owner 212"}});
  }
  ExpectLookups(settings, {{"", "conex 211", "", "owner 211"}});
  UnbindThreadConnectionId(CurrentThreadId());  // nothing bound: ignored
}

// The fallback stops at 211: if that has no entry either, the answer is an empty text, not an
// error and not the value of another id such as 212.
TEST(Settings, NoBindingAndNo211GivesEmptyTexts) {
  SettingsFiles files;
  files.WriteStore({Enciphered("StringConex212", "conex 212")});
  ExpectLookups(LoadFrom(files), {{"", "", "", ""}, {"5", "", "", ""}});
}

TEST(ThreadBinding, ConcurrentCallsEachSeeTheirOwnId) {
  SettingsFiles files;
  files.WriteStore({Enciphered("StringConex", "conex 211"), Enciphered("StringConex1", "conex 1"),
                    Enciphered("StringConex2", "conex 2"), Enciphered("StringConex3", "conex 3")});
  const Settings settings = LoadFrom(files);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Eight threads share one Settings object and t % 4 gives them the ids 0 to 3, so two threads
  // use the same id at a time. Id 0 has no entry and must answer with the text of 211.
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it. The other locals are captured
    // by reference, which requires the join below before they go out of scope.
    threads.emplace_back([&, t] {
      const std::string id = std::to_string(t % 4);
      const std::string expected = t % 4 == 0 ? "conex 211" : "conex " + id;
      for (int i = 0; i < 200; ++i) {
        BindThreadConnectionId(CurrentThreadId(), id);
        if (settings.ConnectString("") != expected) ++wrong;
        if (GetThreadConnectionId(CurrentThreadId()) != id) ++wrong;
        UnbindThreadConnectionId(CurrentThreadId());
        // Nothing may be left bound after a round, or bindings would pile up over the 200 rounds.
        if (!GetThreadConnectionId(CurrentThreadId()).empty()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The process-wide settings load once: a later change of the store is not seen.
TEST(ProcessSettings, LoadSettingsReadsTheEnvironmentsStoreOnce) {
  SettingsFiles files;
  files.WriteStore({Enciphered("StringConex", "User ID=u;Password=p;Data Source=d"),
                    Text("UsedDatabase", "ORACLE"), Text("DBOwner", "GRADE"), Dword("Pooling", 1),
                    Dword("MinPoolSize", 2)});
  ::setenv("GRADE_REGISTRY", files.Store().c_str(), 1);
  ::setenv("GRADE_KEYFILE", files.KeyFile().c_str(), 1);
  // Both environment variables must be set before this first call, because the second call reads
  // nothing again.
  LoadSettings();
  files.WriteStore({Enciphered("StringConex", "changed")});
  LoadSettings();
  // The store names no DBConnType, so the default CORELAB together with ORACLE gives the short
  // form.
  EXPECT_EQ(GetConnectString(""), "u/p@d");
  EXPECT_EQ(GetUsedDatabase("211"), "ORACLE");
  EXPECT_EQ(GetDBOwner(), "GRADE");
  EXPECT_EQ(GetDBConnType(), "CORELAB");
  EXPECT_EQ(GetSetOraSession(), "1");
  EXPECT_TRUE(GetPooling());
  EXPECT_EQ(GetMaxPoolSize(), 100);
  EXPECT_EQ(GetMinPoolSize(), 2);
}

}  // namespace
}  // namespace settings
