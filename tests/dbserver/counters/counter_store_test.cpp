// The counter procedures on both engines, over the schema of db/. Where the engines differ,
// the test asks the fixture.
#include "platform/dbserver/counters/counter_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "db/schema.h"
#include "platform/dbserver/counters/counter_error.h"
#include "platform/dbserver/counters/counter_procedures.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

extern char** environ;

namespace platform::dbserver::counters {
namespace {

using base::Variant;
using testing::PgTestServer;

class CounterTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  void SetUp() override {
    if (GetParam() == EngineKind::kPostgreSql) {
      locator_ = PgTestServer::Shared().CreateDatabase();
    } else {
      std::string dir = (std::filesystem::temp_directory_path() / "grade-counters-XXXXXX").string();
      ASSERT_NE(mkdtemp(dir.data()), nullptr);
      directory_ = dir;
      locator_ = (directory_ / "counters.db").string();
    }
    session_ = OpenSession(locator_);
    db::CreateSchema(*session_);
  }
  void TearDown() override {
    session_.reset();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  // Can a draw run while the caller's own transaction is open? Not on SQLite, whose one
  // write lock that transaction holds.
  bool DrawsInsideCallerTransaction() const { return GetParam() == EngineKind::kPostgreSql; }

  std::string Call(CounterProcedure procedure, CounterStore& store, const Variant& name,
                   const Variant& quantity) {
    return CallCounterProcedure(procedure, store, {session_->Kind(), session_->InTransaction()},
                                name, quantity);
  }

  Variant Stored(const char* column, const std::string& name) {
    const Result r = session_->Execute(
        std::string("SELECT ") + column + " FROM CONTADOR WHERE NMCONTADOR = $1", {name});
    return r.rows.empty() ? Variant() : r.rows.at(0).at(0);
  }

  std::string locator_;
  std::filesystem::path directory_;
  std::unique_ptr<Session> session_;
};

std::string EngineName(const ::testing::TestParamInfo<EngineKind>& info) {
  return info.param == EngineKind::kSqlite ? "Sqlite" : "PostgreSql";
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgreSql),
                         EngineName);

TEST_P(CounterTest, NumericCounterStartsAtOneAndAQuantityReservesABlock) {
  CounterStore store(locator_, {});
  const auto draw = [&](double quantity) {
    return Call(CounterProcedure::kNovoCodigo, store, "GRADEDISTR0001", quantity);
  };
  EXPECT_EQ(draw(1), "1");
  EXPECT_EQ(draw(1), "2");
  EXPECT_EQ(draw(5), "7");  // 3..7 are the caller's
  EXPECT_EQ(draw(1), "8");
  EXPECT_EQ(Stored("NRSEQUENCIAL", "GRADEDISTR0001"), Variant(std::int64_t{8}));
  // A counter that exists already goes on from its row; names are kept apart, case too.
  session_->Execute("INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ('PEDIDO', 41)");
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "PEDIDO", "1"), "42");
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "pedido", 1), "1");
}

TEST_P(CounterTest, AlphanumericCounterAdvancesApartFromTheNumericOne) {
  CounterStore store(locator_, {});
  const auto draw = [&](const char* name, std::int64_t quantity) {
    return Call(CounterProcedure::kNovoCodigoAlfa, store, name, quantity);
  };
  std::vector<std::string> codes;
  for (int i = 0; i < 11; ++i) codes.push_back(draw("LOTE", 1));
  EXPECT_EQ(codes.front(), "1");
  EXPECT_EQ(codes[8], "9");
  EXPECT_EQ(codes[9], "A");
  EXPECT_EQ(codes[10], "B");
  EXPECT_EQ(draw("LOTE", 25), "10");  // C..Z, then 10
  EXPECT_EQ(Stored("DSSEQUENCIALALFA", "LOTE"), Variant("10"));
  EXPECT_EQ(Stored("NRSEQUENCIAL", "LOTE"), Variant(std::int64_t{0}));
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "LOTE", 1), "1");

  // A seeded fixed-width code keeps its width.
  session_->Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ('SERIE', 7, "
      "'A0ZZ')");
  EXPECT_EQ(draw("SERIE", 1), "A100");
  EXPECT_EQ(Stored("NRSEQUENCIAL", "SERIE"), Variant(std::int64_t{7}));
}

TEST_P(CounterTest, ExhaustedOrDamagedCountersAreRefusedAndLeftAsTheyWere) {
  CounterStore store(locator_, {});
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  session_->Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ($1, $2, $3)",
      {"FIM", max - 1, std::string(20, 'Z')});
  session_->Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ('RUIM', 0, "
      "'ab')");
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "FIM", 1), std::to_string(max));
  EXPECT_THROW(Call(CounterProcedure::kNovoCodigo, store, "FIM", 1), ECounterError);
  EXPECT_EQ(Stored("NRSEQUENCIAL", "FIM"), Variant(max));
  try {
    Call(CounterProcedure::kNovoCodigoAlfa, store, "FIM", 1);
    ADD_FAILURE() << "a code past 20 characters was handed out";
  } catch (const ECounterError& e) {
    EXPECT_NE(e.Message().find("cannot advance any further"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Stored("DSSEQUENCIALALFA", "FIM"), Variant(std::string(20, 'Z')));
  try {
    Call(CounterProcedure::kNovoCodigoAlfa, store, "RUIM", 1);
    ADD_FAILURE() << "a damaged code was advanced";
  } catch (const ECounterError& e) {
    EXPECT_NE(e.Message().find("\"ab\""), std::string::npos) << e.Message();
  }
  // The failed draws left the store's session usable.
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigoAlfa, store, "OUTRO", 1), "1");
}

TEST_P(CounterTest, BadNamesAndQuantitiesAreClearErrors) {
  CounterStore store(locator_, {});
  struct Case {
    Variant name;
    Variant quantity;
    const char* message_part;
  };
  const Case cases[] = {
      {"", 1, "P_CONTADOR, the counter name, is empty"},
      {Variant::Null(), 1, "P_CONTADOR, the counter name, is empty"},
      {std::string(31, 'C'), 1, "is longer than 30 characters"},
      {"C", 0, "P_QTDE must be a whole number from 1 to 1000000000, not 0"},
      {"C", -3, "not -3"},
      {"C", 1.5, "not 1.5"},
      {"C", 1e10, "not 10000000000"},
      {"C", Variant::Null(), "not null"},
      {"C", "tres", "not \"tres\""},
  };
  for (CounterProcedure procedure :
       {CounterProcedure::kNovoCodigo, CounterProcedure::kNovoCodigoAlfa}) {
    for (const Case& c : cases) {
      try {
        Call(procedure, store, c.name, c.quantity);
        ADD_FAILURE() << "accepted " << c.message_part;
      } catch (const ECounterError& e) {
        EXPECT_EQ(e.Message().rfind(CounterProcedureName(procedure), 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.message_part), std::string::npos) << e.Message();
      }
    }
  }
  EXPECT_TRUE(session_->Execute("SELECT NMCONTADOR FROM CONTADOR").rows.empty());
}

TEST_P(CounterTest, ADrawnValueStaysDrawnWhenTheCallerRollsBack) {
  CounterStore store(locator_, {});
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "GRADEDISTR0001", 1), "1");
  session_->Begin();
  if (DrawsInsideCallerTransaction()) {
    EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "GRADEDISTR0001", 1), "2");
    EXPECT_EQ(Call(CounterProcedure::kNovoCodigoAlfa, store, "GRADEDISTR0001", 1), "1");
  } else {
    try {
      Call(CounterProcedure::kNovoCodigo, store, "GRADEDISTR0001", 1);
      ADD_FAILURE() << "drew while the caller held the write lock";
    } catch (const ECounterError& e) {
      EXPECT_NE(e.Message().find("transaction is open on SQLite"), std::string::npos);
    }
  }
  session_->Execute("INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ('X', 1)");
  session_->Rollback();
  const std::string next = DrawsInsideCallerTransaction() ? "3" : "2";
  EXPECT_EQ(Call(CounterProcedure::kNovoCodigo, store, "GRADEDISTR0001", 1), next);
  EXPECT_EQ(Stored("NRSEQUENCIAL", "X"), Variant());
}

TEST_P(CounterTest, ConcurrentSessionsNeverDrawTheSameValue) {
  constexpr int kThreads = 6;
  constexpr int kDraws = 40;
  std::vector<std::vector<std::int64_t>> numbers(kThreads);
  std::vector<std::vector<std::string>> codes(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        CounterStore store(locator_, {});
        const std::int64_t quantity = t % 2 == 0 ? 1 : 3;  // blocks and single values mixed
        for (int i = 0; i < kDraws; ++i) {
          numbers[t].push_back(store.Draw("GRADEDISTR0001", quantity));
          codes[t].push_back(store.DrawAlphanumeric("GRADEDISTR0001", 1));
        }
      } catch (const std::exception& e) {
        failures[t] = e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::int64_t> values;
  std::set<std::string> all_codes;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(failures[t], "") << "thread " << t;
    const std::int64_t quantity = t % 2 == 0 ? 1 : 3;
    for (std::int64_t last : numbers[t]) {
      for (std::int64_t v = last - quantity + 1; v <= last; ++v) {
        EXPECT_TRUE(values.insert(v).second) << v << " handed out twice";
      }
    }
    all_codes.insert(codes[t].begin(), codes[t].end());
  }
  // Every value from 1 up was handed out exactly once.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kThreads / 2 * kDraws * (1 + 3)));
  EXPECT_EQ(*values.rbegin(), static_cast<std::int64_t>(values.size()));
  EXPECT_EQ(all_codes.size(), static_cast<std::size_t>(kThreads * kDraws));
}

// Runs counter_draw with `args`; its standard output goes to `out`.
pid_t SpawnDraw(const std::vector<std::string>& args, const std::filesystem::path& out) {
  std::vector<std::string> argv_strings = {COUNTER_DRAW_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST_P(CounterTest, TwoProcessesNeverDrawTheSameValue) {
  constexpr int kDraws = 60;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid()) + "-" + EngineName({GetParam(), 0});
  struct Child {
    std::filesystem::path out;
    pid_t pid;
  };
  std::vector<Child> children;
  for (const char* kind : {"numeric", "numeric", "alpha", "alpha"}) {
    const auto out = dir / ("counter-draw-" + tag + "-" + std::to_string(children.size()));
    const pid_t pid =
        SpawnDraw({locator_, "GRADEDISTR0002", std::to_string(kDraws), "1", kind}, out);
    ASSERT_GT(pid, 0);
    children.push_back({out, pid});
  }
  std::set<std::string> numbers;
  std::set<std::string> codes;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(children[i].pid, &status, 0), children[i].pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i;
    std::ifstream in(children[i].out);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      EXPECT_TRUE((i < 2 ? numbers : codes).insert(line).second) << line << " drawn twice";
    }
    EXPECT_EQ(lines, kDraws) << "child " << i;
    std::filesystem::remove(children[i].out);
  }
  EXPECT_EQ(*numbers.begin(), "1");
  EXPECT_EQ(Stored("NRSEQUENCIAL", "GRADEDISTR0002"), Variant(std::int64_t{2 * kDraws}));
}

TEST(CounterStoreTest, RefusesADatabaseNoSecondSessionCanReach) {
  CounterStore store(":memory:", {});
  try {
    store.Draw("GRADEDISTR0001", 1);
    ADD_FAILURE() << "drew from a private database";
  } catch (const ECounterError& e) {
    EXPECT_NE(e.Message().find("private in-memory database"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::dbserver::counters
