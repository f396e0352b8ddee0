// CounterStore: draws on a session of its own, beside whatever the caller's session does.
#include "platform/dbserver/counters/counter_store.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/dbserver/counters/counter_error.h"
#include "tests/dbserver/counters/counter_test_database.h"

namespace platform::dbserver::counters {
namespace {

using base::Variant;
using testing::CounterTestDatabase;

class CounterStoreTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  // Can the store draw while another session of the database holds a transaction open?
  // Not on SQLite, where that transaction holds the one write lock.
  bool DrawsBesideAnOpenTransaction() const { return GetParam() == EngineKind::kPostgreSql; }

  // The fixture keeps one session on the database; each CounterStore opens its own through the
  // locator.
  CounterTestDatabase db_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Engines, CounterStoreTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgreSql),
                         [](const auto& info) { return testing::EngineName(info.param); });

TEST_P(CounterStoreTest, ADrawnValueStaysDrawnWhenTheCallersTransactionRollsBack) {
  CounterStore store(db_.Locator(), {});
  Session& caller = db_.Engine();
  // On SQLite the first draw happens before the caller's transaction, as the draw would need the
  // write lock that transaction holds. Either way value 1 is drawn before the rollback.
  if (!DrawsBesideAnOpenTransaction()) {
    EXPECT_EQ(store.Draw("GRADEDISTR0001", 1), 1);
  }
  caller.Begin();
  // An uncommitted write of the caller, there to show that the rollback really undoes something.
  caller.Execute("INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ('OUTRO', 5)");
  if (DrawsBesideAnOpenTransaction()) {
    EXPECT_EQ(store.Draw("GRADEDISTR0001", 1), 1);
    EXPECT_EQ(store.DrawAlphanumeric("GRADEDISTR0001", 1), "1");
  }
  caller.Rollback();
  // Stored gives an empty Variant when there is no row, so the caller's insertion is gone.
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "OUTRO"), Variant());
  // The next value is 2 and not 1 again: the rollback left the earlier draw in place.
  EXPECT_EQ(store.Draw("GRADEDISTR0001", 1), 2);
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "GRADEDISTR0001"), Variant(std::int64_t{2}));
}

TEST_P(CounterStoreTest, ConcurrentStoresNeverDrawTheSameValue) {
  constexpr int kThreads = 6;
  constexpr int kDraws = 40;
  std::vector<std::vector<std::int64_t>> numbers(kThreads);
  std::vector<std::vector<std::string>> codes(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        // Each thread has a store of its own, so what keeps the values apart is the database and
        // not an object the threads share.
        CounterStore store(db_.Locator(), {});
        const std::int64_t quantity = t % 2 == 0 ? 1 : 3;  // blocks and single values mixed
        for (int i = 0; i < kDraws; ++i) {
          numbers[t].push_back(store.Draw("GRADEDISTR0001", quantity));
          codes[t].push_back(store.DrawAlphanumeric("GRADEDISTR0001", 1));
        }
      } catch (const std::exception& e) {
        // Kept as text, because an exception leaving the thread would end the process.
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
      // Draw returns the last value of its block, so the block is counted back from it: last 7
      // with quantity 3 covers 5, 6 and 7.
      for (std::int64_t v = last - quantity + 1; v <= last; ++v) {
        EXPECT_TRUE(values.insert(v).second) << v << " handed out twice";
      }
    }
    all_codes.insert(codes[t].begin(), codes[t].end());
  }
  // Every value from 1 up was handed out exactly once.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kThreads / 2 * kDraws * (1 + 3)));
  // Three threads take 40 single values and three take 40 blocks of three, 480 in all. With 480
  // distinct values from 1 up, a largest value of 480 leaves no room for a gap.
  EXPECT_EQ(*values.rbegin(), static_cast<std::int64_t>(values.size()));
  // A code drawn twice would be merged by the set and leave fewer than 240.
  EXPECT_EQ(all_codes.size(), static_cast<std::size_t>(kThreads * kDraws));
}

TEST(CounterStoreRefusalTest, RefusesBadArgumentsAndADatabaseNoSecondSessionCanReach) {
  // SQLite gives each connection to ":memory:" a database of its own, so a second session could
  // never see the caller's counters. The store must refuse it and not draw from an empty copy.
  CounterStore memory(":memory:", {});
  try {
    memory.Draw("GRADEDISTR0001", 1);
    ADD_FAILURE() << "drew from a private database";
  } catch (const ECounterError& e) {
    EXPECT_NE(e.Message().find("private in-memory database"), std::string::npos);
  }
  // Arguments are checked before anything is opened.
  EXPECT_THROW(memory.Draw("", 1), ECounterError);
  // Zero lies just below the smallest quantity, and kMaxQuantity + 1 just above the largest.
  EXPECT_THROW(memory.DrawAlphanumeric("C", 0), ECounterError);
  EXPECT_THROW(memory.Draw("C", kMaxQuantity + 1), ECounterError);
}

}  // namespace
}  // namespace platform::dbserver::counters
