// NOVO_CODIGO and NOVO_CODIGO_ALFA as clients of the stand-ins see them: described and
// called through a product session, on every product and engine, over the schema of db/.
#include "platform/dbserver/counters/counter_procedures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <set>
#include <thread>

#include "platform/base/errors.h"
#include "platform/dbserver/product/product_session.h"
#include "tests/dbserver/counters/counter_test_database.h"

// POSIX leaves the declaration of environ to the program. SpawnDraw passes it to posix_spawn so
// that counter_draw runs with this process's environment.
extern char** environ;

namespace platform::dbserver::counters {
namespace {

using base::Variant;
using testing::CounterTestDatabase;

// The product decides parameter names and error numbers, the engine where the rows are kept. The
// two vary independently, so the suite below lists their four pairings.
struct ProductCase {
  Product product;
  EngineKind engine;
};

// The procedures are registered before the session connects, the order counter_draw keeps too. The
// concurrency test calls this from several threads, so registration is repeated and can run at the
// same time in more than one of them.
std::unique_ptr<ProductSession> Connect(Product product, const std::string& locator) {
  RegisterCounterProcedures();
  ConnectOptions options;
  options.product = product;
  options.locator = locator;
  // SQLite has no logins, but an Oracle session needs a user; PostgreSQL takes the URI's.
  if (LocatorEngine(locator) == EngineKind::kSqlite) options.user = "grade";
  return ConnectProduct(options);
}

class CounterProcedureTest : public ::testing::TestWithParam<ProductCase> {
 protected:
  // SQL Server names parameters with "@"; Oracle takes an empty text for null.
  std::string Param(const char* name) const {
    // For example P_QTDE becomes @P_QTDE on SQL Server and stays P_QTDE on Oracle.
    return GetParam().product == Product::kMsSql ? std::string("@") + name : name;
  }
  // The error number a refused call must carry on the product under test; the refusal test
  // compares it with ErrorCode().
  int OwnErrorNumber() const { return GetParam().product == Product::kOracle ? 20000 : 50000; }

  // P_SEQUENCIAL of one call.
  std::string Call(const char* procedure, const Variant& name, const Variant& quantity) {
    // The quantity travels as the Variant it was given, so a test can send a float, an integer, a
    // text or null and leave the conversion or refusal to the procedure.
    const NamedValues out = session_->CallProcedure(
        procedure, {{Param("P_CONTADOR"), name}, {Param("P_QTDE"), quantity}});
    // These are EXPECT and not ASSERT because an ASSERT returns without a value, which a method
    // returning a string cannot do.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out.at(0).name, Param("P_SEQUENCIAL"));
    return out.at(0).value.AsString();
  }

  // db_ must stay declared before session_: the initializer of session_ reads its locator, and
  // destruction in reverse order closes the session before the database's directory is removed.
  CounterTestDatabase db_{GetParam().engine};
  std::unique_ptr<ProductSession> session_ = Connect(GetParam().product, db_.Locator());
};

INSTANTIATE_TEST_SUITE_P(Products, CounterProcedureTest,
                         ::testing::Values(ProductCase{Product::kOracle, EngineKind::kSqlite},
                                           ProductCase{Product::kOracle, EngineKind::kPostgreSql},
                                           ProductCase{Product::kMsSql, EngineKind::kSqlite},
                                           ProductCase{Product::kMsSql, EngineKind::kPostgreSql}),
                         [](const auto& info) {
                           // Gives names such as OracleOnSqlite. Googletest wants them unique
                           // within the suite and made of letters, digits and underscores.
                           return std::string(info.param.product == Product::kOracle ? "Oracle"
                                                                                     : "MsSql") +
                                  "On" + testing::EngineName(info.param.engine);
                         });

TEST_P(CounterProcedureTest, DescribesParametersAsTheProductNamesThem) {
  // The schema that qualifies the third spelling below: the session's own owner on Oracle, dbo on
  // SQL Server.
  const std::string owner = GetParam().product == Product::kOracle ? session_->Owner() : "dbo";
  // The third spelling is qualified and in lower case, so the lookup has to accept a schema prefix
  // and ignore case.
  for (const std::string& procedure :
       {std::string(kNovoCodigo), std::string(kNovoCodigoAlfa), owner + ".novo_codigo"}) {
    const std::vector<ProcedureParameter> described = session_->DescribeProcedure(procedure);
    // A fatal check, since the lines below index three elements.
    ASSERT_EQ(described.size(), 3u) << procedure;
    EXPECT_EQ(described[0].name, Param("P_CONTADOR"));
    EXPECT_EQ(described[0].direction, ParameterDirection::kInput);
    EXPECT_EQ(described[0].type, ColumnType::kText);
    // The output stands second, between the two inputs. Callers that pass the inputs by name do
    // not notice, but a change of this order would show here.
    EXPECT_EQ(described[1].name, Param("P_SEQUENCIAL"));
    EXPECT_EQ(described[1].direction, ParameterDirection::kOutput);
    EXPECT_EQ(described[1].type, ColumnType::kText);
    EXPECT_EQ(described[2].name, Param("P_QTDE"));
    EXPECT_EQ(described[2].direction, ParameterDirection::kInput);
    EXPECT_EQ(described[2].type, ColumnType::kFloat);
  }
}

// A call returns the last value of the block it reserves: with 2 stored, a quantity of 5 stores
// and returns 7.
TEST_P(CounterProcedureTest, NumericCounterStartsAtOneAndAQuantityReservesABlock) {
  EXPECT_EQ(Call(kNovoCodigo, "GRADEDISTR0001", 1.0), "1");
  EXPECT_EQ(Call(kNovoCodigo, "GRADEDISTR0001", 1.0), "2");
  EXPECT_EQ(Call(kNovoCodigo, "GRADEDISTR0001", 5.0), "7");  // 3..7 are the caller's
  // A quantity sent as text is accepted when it reads as a whole number.
  EXPECT_EQ(Call(kNovoCodigo, "GRADEDISTR0001", "1"), "8");
  // The call committed its draw: the caller's later rollback leaves it drawn.
  session_->StartTransaction();
  // The rollback has to bring back the row as the last draw left it. A draw still waiting for a
  // commit would be lost here, and the row would not read 8.
  session_->Execute("DELETE FROM CONTADOR");
  session_->Rollback();
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "GRADEDISTR0001"), Variant(std::int64_t{8}));
  // A counter that exists goes on from its row; names are kept apart, case too.
  db_.Engine().Execute("INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ('PEDIDO', 41)");
  // Drawing one from the stored 41 gives 42; an existing row is advanced, not restarted.
  EXPECT_EQ(Call(kNovoCodigo, "PEDIDO", 1), "42");
  // The lower-case name finds no row, so it starts a counter of its own at 1.
  EXPECT_EQ(Call(kNovoCodigo, "pedido", 1), "1");
}

TEST_P(CounterProcedureTest, AlphanumericCounterAdvancesApartFromTheNumericOne) {
  std::vector<std::string> codes;
  // Eleven single draws on a new counter: indexes 0 to 8 hold 1 to 9, index 9 holds A and index 10
  // holds B.
  for (int i = 0; i < 11; ++i) codes.push_back(Call(kNovoCodigoAlfa, "LOTE", 1));
  EXPECT_EQ(codes.front(), "1");
  EXPECT_EQ(codes[8], "9");
  EXPECT_EQ(codes[9], "A");
  EXPECT_EQ(codes[10], "B");
  // B is worth 11 in base 36, and 11 + 25 = 36 is written 10.
  EXPECT_EQ(Call(kNovoCodigoAlfa, "LOTE", 25), "10");  // C..Z, then 10
  EXPECT_EQ(db_.Stored("DSSEQUENCIALALFA", "LOTE"), Variant("10"));
  // The alphanumeric draws created the row with its numeric column at 0, which is why the first
  // numeric draw below returns 1.
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "LOTE"), Variant(std::int64_t{0}));
  EXPECT_EQ(Call(kNovoCodigo, "LOTE", 1), "1");
  // A seeded fixed-width code keeps its width.
  db_.Engine().Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ('SERIE', 7, "
      "'A0ZZ')");
  // Both Z digits carry into the zero, so A0ZZ becomes A100 and still has four characters.
  EXPECT_EQ(Call(kNovoCodigoAlfa, "SERIE", 1), "A100");
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "SERIE"), Variant(std::int64_t{7}));
}

TEST_P(CounterProcedureTest, RefusalsAreTheProductsErrorsAndChangeNothing) {
  // One row holds both counters at their end: the largest 64-bit integer, which one more step
  // would overflow, and twenty Z digits, which would carry into a twenty-first character.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  db_.Engine().Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ($1, $2, $3)",
      {"FIM", max, std::string(20, 'Z')});
  // Lower-case letters are not digits of a code, so this stored value must be refused and not
  // advanced.
  db_.Engine().Execute(
      "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL, DSSEQUENCIALALFA) VALUES ('RUIM', 0, "
      "'ab')");
  // The message is a fragment looked for anywhere in the error text, so a case can quote just the
  // part that matters to it.
  struct Case {
    const char* procedure;
    Variant name;
    Variant quantity;
    const char* message;
  };
  // The cases sit just past the limits where they can: a name of 31 characters against 30, a
  // quantity of 0 against 1. Fractions, null and text that is no number are refused by the same
  // rule on P_QTDE.
  const Case cases[] = {
      {kNovoCodigo, "FIM", 1, "NOVO_CODIGO: the counter FIM cannot advance any further"},
      {kNovoCodigoAlfa, "FIM", 1, "NOVO_CODIGO_ALFA: the counter FIM cannot advance any further"},
      {kNovoCodigoAlfa, "RUIM", 1, "holds \"ab\", which is not a code of the digits 0-9 and A-Z"},
      {kNovoCodigo, "", 1, "NOVO_CODIGO: P_CONTADOR, the counter name, is empty"},
      {kNovoCodigoAlfa, Variant::Null(), 1, "NOVO_CODIGO_ALFA: P_CONTADOR, the counter name, is"},
      {kNovoCodigo, std::string(31, 'C'), 1, "is longer than 30 characters"},
      {kNovoCodigo, "C", 0, "P_QTDE must be a whole number from 1 to 1000000000, not 0"},
      {kNovoCodigoAlfa, "C", -3, "not -3"},
      {kNovoCodigo, "C", 1.5, "not 1.5"},
      {kNovoCodigo, "C", 1e10, "not 10000000000"},
      {kNovoCodigoAlfa, "C", Variant::Null(), "not null"},
      {kNovoCodigo, "C", "tres", "not \"tres\""},
  };
  for (const Case& c : cases) {
    try {
      Call(c.procedure, c.name, c.quantity);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const base::ENativeDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), OwnErrorNumber()) << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
  // The seeded counters must read as before: a refusal may not store a wrapped number or a longer
  // code.
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "FIM"), Variant(max));
  EXPECT_EQ(db_.Stored("DSSEQUENCIALALFA", "FIM"), Variant(std::string(20, 'Z')));
  // Two rows are the two seeded ones. The refused calls on the name C must not have created a row
  // for it.
  EXPECT_EQ(db_.Engine().Execute("SELECT COUNT(*) FROM CONTADOR").rows.at(0).at(0).AsInt64(), 2);
  EXPECT_EQ(Call(kNovoCodigoAlfa, "OUTRO", 1), "1") << "the session still draws";
}

// Sessions of both products on one engine, drawing from one counter at once.
class CounterConcurrencyTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  // One database for the whole test; the threads and processes open their own sessions through its
  // locator.
  CounterTestDatabase db_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Engines, CounterConcurrencyTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgreSql),
                         [](const auto& info) { return testing::EngineName(info.param); });

TEST_P(CounterConcurrencyTest, ThreadsNeverDrawTheSameValue) {
  constexpr int kThreads = 6;
  constexpr int kDraws = 30;
  // The outer vectors get their full size before a thread starts, and thread t writes just to
  // index t. That makes a lock unnecessary; the results are read after the joins.
  std::vector<std::vector<std::string>> numbers(kThreads), codes(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        // Even threads connect as Oracle and odd ones as SQL Server, so both products compete for
        // the same row.
        const auto session =
            Connect(t % 2 == 0 ? Product::kOracle : Product::kMsSql, db_.Locator());
        // The names carry no "@" here although half the sessions are SQL Server ones, so those
        // must accept the plain names as well.
        const NamedValues inputs = {{"P_CONTADOR", "GRADEDISTR0001"}, {"P_QTDE", 1.0}};
        for (int i = 0; i < kDraws; ++i) {
          numbers[t].push_back(session->CallProcedure(kNovoCodigo, inputs).at(0).value.AsString());
          codes[t].push_back(
              session->CallProcedure(kNovoCodigoAlfa, inputs).at(0).value.AsString());
        }
      } catch (const std::exception& e) {
        // An exception that left the thread function would end the whole process, so its text is
        // kept and checked after the join.
        failures[t] = e.what();
      }
    });
  }
  // The joins come before the fatal check below: returning from the test with a thread still
  // joinable would terminate the program.
  for (std::thread& t : threads) t.join();
  std::set<std::string> all_numbers, all_codes;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(failures[t], "") << "thread " << t;
    // insert().second is false for a value already in the set, which names the exact number drawn
    // twice.
    for (const std::string& n : numbers[t]) EXPECT_TRUE(all_numbers.insert(n).second) << n;
    for (const std::string& c : codes[t]) EXPECT_TRUE(all_codes.insert(c).second) << c;
  }
  EXPECT_EQ(all_numbers.size(), static_cast<std::size_t>(kThreads * kDraws));
  EXPECT_EQ(all_codes.size(), static_cast<std::size_t>(kThreads * kDraws));
  // Six threads of 30 draws, one value each, must leave exactly 180 stored; a smaller number would
  // mean a lost update.
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "GRADEDISTR0001"),
            Variant(static_cast<std::int64_t>(kThreads * kDraws)));
}

// Runs counter_draw with `args`; its standard output goes to `out`.
pid_t SpawnDraw(const std::vector<std::string>& args, const std::filesystem::path& out) {
  std::vector<std::string> argv_strings = {COUNTER_DRAW_PATH};
  // The list must be complete before argv is filled: argv points into these strings, and a later
  // insertion could move them.
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is standard output. Standard error is left as inherited, so a child's failure
  // message appears with the test's own output.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn returns its error number and does not search PATH. On success the child runs on
  // its own and the caller has to collect it with waitpid.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST_P(CounterConcurrencyTest, TwoProcessesNeverDrawTheSameValue) {
  constexpr int kDraws = 60;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process id and the engine name keep output files apart when several test processes share
  // the temporary directory.
  const std::string tag = std::to_string(getpid()) + "-" + testing::EngineName(GetParam());
  struct Child {
    std::filesystem::path out;
    pid_t pid;
    bool alpha;
  };
  std::vector<Child> children;
  // Four children run at once, one of each product for each kind. counter_draw compares its last
  // argument with "alpha", so "numeric" selects NOVO_CODIGO.
  for (const char* kind : {"numeric", "alpha"}) {
    for (const char* product : {"oracle", "mssql"}) {
      // The number of children so far, 0 to 3, completes the file name.
      const auto out = dir / ("counter-draw-" + tag + "-" + std::to_string(children.size()));
      const pid_t pid = SpawnDraw(
          {db_.Locator(), product, "GRADEDISTR0002", std::to_string(kDraws), "1", kind}, out);
      ASSERT_GT(pid, 0);
      children.push_back({out, pid, std::string(kind) == "alpha"});
    }
  }
  std::set<std::string> numbers, codes;
  for (const Child& child : children) {
    int status = 0;
    // The child must have ended before its file is read, or the last lines could still be missing.
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.out;
    std::ifstream in(child.out);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      // Numbers and codes go to separate sets, since the two columns of one counter may well
      // produce the same text.
      EXPECT_TRUE((child.alpha ? codes : numbers).insert(line).second) << line << " drawn twice";
    }
    // A child that stopped early would draw no duplicate, so the number of lines is checked too.
    EXPECT_EQ(lines, kDraws) << child.out;
    std::filesystem::remove(child.out);
  }
  // The two numeric children draw 60 each and leave 120. The alphanumeric ones advance the other
  // column and add nothing here.
  EXPECT_EQ(db_.Stored("NRSEQUENCIAL", "GRADEDISTR0002"), Variant(std::int64_t{2 * kDraws}));
}

}  // namespace
}  // namespace platform::dbserver::counters
