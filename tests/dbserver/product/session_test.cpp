// Sessions of the stand-ins: numbers that no other live session has, in this process or
// another; the system's session records written with them; session settings; the
// products' transaction statements; logons.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <set>
#include <sstream>
#include <thread>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "tests/dbserver/bridge/statement_corpus.h"
#include "tests/dbserver/product/product_fixture.h"

namespace platform::dbserver::testing {
namespace {

using base::Variant;
using bridge::testing::CorpusText;

class SessionTest : public ProductTest {
 protected:
  // Looks the statement up in the dialect of the current case, so that one test body can serve
  // both products. Code that needs Oracle's text in particular calls CorpusText with that dialect
  // instead.
  std::string Text(const std::string& name) const {
    return CorpusText(name, DialectOf(case_.product));
  }
  // Rows of DBSERVER_SESSION of the case's product.
  std::int64_t LiveRows() const {
    // Filters on PRODUCT so that rows of the other product cannot disturb the exact counts the
    // tests expect.
    return Count(std::string("SELECT COUNT(*) FROM DBSERVER_SESSION WHERE PRODUCT = '") +
                 (case_.product == Product::kOracle ? "ORACLE" : "MSSQL") + "'");
  }
};

// Makes one run of each TEST_P per case. A test that has no meaning for some case must therefore
// skip itself or return early, as several below do.
INSTANTIATE_TEST_SUITE_P(Products, SessionTest, ::testing::ValuesIn(AllCases()), CaseName);

// Opens six sessions at the same moment and keeps them all open until the table has been counted.
// Numbers are collected into sets, so two sessions sharing one would leave a set smaller than six.
TEST_P(SessionTest, ConcurrentSessionsHaveDistinctNumbersAndGiveThemBack) {
  constexpr int kThreads = 6;
  std::vector<std::pair<std::int64_t, std::int64_t>> numbers(kThreads);
  std::vector<std::string> failures(kThreads);
  // The first latch tells the main thread that all six attempts are over, and the second keeps the
  // sessions open until it has counted the rows. Without the second, a thread could close its
  // session early and its number could be given out again.
  std::latch all_connected(kThreads), checked(1);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of the two vectors, and the main thread reads them after the joins, so no
    // lock is needed.
    threads.emplace_back([&, i] {
      std::unique_ptr<ProductSession> s;
      try {
        s = Connect();
        numbers[i] = {s->SessionNumber(), s->AuditSessionId()};
      } catch (const std::exception& e) {
        // An exception that left the thread function would end the whole process, so its text is
        // kept for the main thread to report. The countdown stands outside the try block, so a
        // failed connection still counts and the wait cannot hang.
        failures[i] = e.what();
      }
      all_connected.count_down();
      checked.wait();
    });
  }
  all_connected.wait();
  // Must be read between the two latches: here every thread is still waiting with its session
  // open.
  const std::int64_t rows_while_open = LiveRows();
  checked.count_down();
  for (std::thread& t : threads) t.join();

  for (const std::string& f : failures) EXPECT_EQ(f, "");
  std::set<std::int64_t> sessions, audits;
  // A thread that failed to connect leaves its pair at zero, so the sets can also come out short
  // after failures; the texts checked just above tell the two causes apart.
  for (const auto& [session, audit] : numbers) {
    sessions.insert(session);
    audits.insert(audit);
  }
  EXPECT_EQ(sessions.size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(audits.size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(rows_while_open, kThreads);
  // Each session is destroyed as its thread function returns, so after the joins its row must be
  // gone.
  EXPECT_EQ(LiveRows(), 0);
}

// A forked child takes three numbers and is then killed, so no destructor of its sessions runs.
// The numbers can come back only if the end of the process itself is noticed.
TEST_P(SessionTest, NumbersAreDistinctAcrossProcessesAndAKilledProcessGivesItsNumbersBack) {
  int to_parent[2], to_child[2];
  // The child reports through to_parent and blocks reading to_child, on which nothing is ever
  // written. That read is what keeps its sessions open until the kill.
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Claims three sessions, says their numbers, and holds them until it is killed.
    close(to_parent[0]);
    // With the child's own copy of the write end closed, the parent holds the last one. If the
    // parent ends early, the child's read returns and the child exits instead of staying behind.
    close(to_child[1]);
    std::string report;
    std::vector<std::unique_ptr<ProductSession>> held;
    try {
      for (int i = 0; i < 3; ++i) {
        held.push_back(Connect());
        report += std::to_string(held.back()->SessionNumber()) + " ";
      }
    } catch (...) {
      // This text holds no number, so the parent parses an empty set and its size check fails with
      // the word shown.
      report = "failed";
    }
    // The newline marks the end of the report. The child stays alive with its pipe open, so the
    // parent could not wait for end of file.
    report += "\n";
    (void)!write(to_parent[1], report.data(), report.size());
    char c;
    (void)!read(to_child[0], &c, 1);
    // Leaves without running destructors or exit handlers, so the forked copy does not go on into
    // the rest of the test program.
    _exit(0);
  }
  // The parent drops its copy of the write end, so that a child that dies before its newline gives
  // end of file here rather than a read that never returns.
  close(to_parent[1]);
  close(to_child[0]);
  std::string report;
  for (char c; read(to_parent[0], &c, 1) == 1 && c != '\n';) report += c;
  close(to_parent[0]);
  std::set<std::int64_t> theirs;
  std::istringstream in(report);
  for (std::int64_t n; in >> n;) theirs.insert(n);
  ASSERT_EQ(theirs.size(), 3u) << report;

  std::vector<std::unique_ptr<ProductSession>> mine;
  for (int i = 0; i < 3; ++i) {
    mine.push_back(Connect());
    // The child still holds its three sessions at this point, so a number found in both processes
    // would have been claimed twice.
    EXPECT_FALSE(theirs.contains(mine.back()->SessionNumber()));
  }
  // Three rows of the child and three of this process are live together.
  EXPECT_EQ(LiveRows(), 6);

  // The child's PostgreSQL server processes, to see them end.
  std::vector<std::string> their_holders;
  for (const Row& row :
       engine_->Execute("SELECT SESSION_NUMBER, HOLDER FROM DBSERVER_SESSION").rows) {
    // The table also holds this process's sessions, so only the holders of numbers the child
    // reported are kept.
    if (theirs.contains(row[0].AsInt64())) their_holders.push_back(row[1].AsString());
  }
  // SIGKILL cannot be caught, so the child gets no chance to tidy up. waitpid then returns only
  // once it has ended.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(to_child[1]);
  // In these cases the end of a session shows only after the server has noticed that its client is
  // gone. Connecting before that would find the child's numbers still taken.
  if (case_.NoticesEndedSessionsLater()) {
    for (const std::string& holder : their_holders) {
      // The process id is the part after the first bar: a holder ending in "|4711" gives 4711.
      // Without a bar, npos + 1 wraps to 0 and the whole text is used.
      const std::string pid = holder.substr(holder.find('|') + 1);
      // Polls up to 3000 times with 10 ms between, about 30 seconds for each holder, and then goes
      // on to let the checks below decide.
      for (int tries = 0; tries < 3000; ++tries) {
        if (Count("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + pid) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }

  const auto next = Connect();
  // The lowest freed number is given out first, and the set is ordered, so its first element is
  // that number. If the child had 1, 2 and 3, the new session must get 1.
  EXPECT_EQ(next->SessionNumber(), *theirs.begin());
  // Three sessions of this process and the new one make four, so the other two rows of the killed
  // child must also have gone by now.
  EXPECT_EQ(LiveRows(), 4);
}

// Two sessions write to the same table, and each row must carry the keys of the session that wrote
// it. The deletes at the end name no key from the test, so they work only if each session supplies
// its own.
TEST_P(SessionTest, SessionRecordsAreWrittenAndDeletedUnderTheSessionsOwnKeys) {
  const auto a = Connect();
  const auto b = Connect();
  const bool oracle = case_.product == Product::kOracle;
  const NamedValues basic = {{"REMOTEADDR", "192.168.0.10"}, {"REMOTEHOST", "CAIXA01"},
                             {"REMOTEAPPL", "EXPEDICAO"},    {"SERVERRDM", "rdmGradeDistribuicao"},
                             {"SERVERDLL", "RTM58146.dll"},  {"SERVERDID", 12}};
  const NamedValues oper = {{"REMOTEADDR", "192.168.0.11"},        {"REMOTEHOST", "CAIXA02"},
                            {"REMOTEAPPL", "EXPEDICAO"},           {"REMOTEOPER", "MARIA"},
                            {"SERVERRDM", "rdmGradeDistribuicao"}, {"SERVERDLL", "RTM58146.dll"},
                            {"SERVMETHOD", "GetVeiculo"}};
  // Times are counted in days, so multiplying by 86400 gives seconds and floor drops the fraction.
  // A write at 10:00:00.7 may be stored as 10:00:00 where the product keeps whole seconds, and
  // would otherwise seem to come before the call.
  const double before = std::floor(base::Now() * 86400.0) / 86400.0;
  a->Execute(Text("GravaSessaoTuning_basico"), basic);
  b->Execute(Text("GravaSessaoTuning_operador"), oper);
  // No StartTransaction came before, so this also requires a COMMIT with no transaction open to be
  // accepted.
  if (oracle) a->Execute(CorpusText("COMMIT", bridge::Dialect::kOracle));
  const double after = base::Now();

  const Result rows = engine_->Execute(
      "SELECT NRSID, NRAUDSID, DSREMOTEOPER, NRSERVERDID, DTSTARTDATE FROM SQLWEBTUNNING ORDER BY "
      "DSREMOTEHOST");
  ASSERT_EQ(rows.rows.size(), 2u);
  // The query sorts by host, which puts CAIXA01, written by session a, before CAIXA02, written by
  // session b.
  const Row& ra = rows.rows[0];
  const Row& rb = rows.rows[1];
  EXPECT_EQ(ra[0].AsFloat(), static_cast<double>(a->SessionNumber()));
  // The basic form of the statement leaves the audit number null; the operator form below fills
  // it.
  EXPECT_TRUE(ra[1].IsNull());
  EXPECT_EQ(ra[3].AsFloat(), 12.0);
  EXPECT_EQ(rb[0].AsFloat(), static_cast<double>(b->SessionNumber()));
  // Oracle keeps an audit number apart from the session number. For SQL Server the same column
  // must hold the session number again.
  EXPECT_EQ(rb[1].AsFloat(),
            static_cast<double>(oracle ? b->AuditSessionId() : b->SessionNumber()));
  EXPECT_EQ(rb[2].AsString(), "MARIA");
  for (const Row* r : {&ra, &rb}) {
    const double when = (*r)[4].AsDateTime();
    // Stored times are kept to the millisecond; allow that much around the call's window.
    constexpr double kMillisecond = 1.0 / 86400000.0;
    EXPECT_GE(when, before - kMillisecond);
    EXPECT_LE(when, after + kMillisecond);
    if (oracle) {
      EXPECT_EQ(base::DecodeTime(when).millisecond, 0);  // SYSDATE: to the second
    }
  }

  // Each session deletes its own row only.
  a->Execute(Text(oracle ? "ApagaSessaoTuning_basico" : "ApagaSessaoTuning"));
  // One row must be left: a delete that matched on too little would have removed both rows here.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SQLWEBTUNNING"), 1);
  b->Execute(Text(oracle ? "ApagaSessaoTuning_operador" : "ApagaSessaoTuning"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SQLWEBTUNNING"), 0);
}

TEST_P(SessionTest, SessionViewShowsEachOracleSessionWithItsUserAndProgram) {
  if (case_.product != Product::kOracle) GTEST_SKIP() << "V$SESSION is Oracle's";
  const auto s = Connect();
  // The session finds itself by its own audit number, so the query needs no value from the test
  // and must return exactly one row.
  const Result r = s->Execute(
      "SELECT SID, AUDSID, USERNAME, PROGRAM FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsInt64(), s->SessionNumber());
  EXPECT_EQ(r.rows[0][1].AsInt64(), s->AuditSessionId());
  EXPECT_EQ(r.rows[0][2].AsString(), "GRADE");
  EXPECT_EQ(r.rows[0][3].AsString(), "product_test");
  // If the two numbers were equal, the checks above could not tell whether SID and AUDSID had been
  // swapped.
  EXPECT_NE(s->SessionNumber(), s->AuditSessionId());
}

TEST_P(SessionTest, SessionSettingsAreKeptWhereTheProductHasThem) {
  const auto s = Connect();
  if (case_.product == Product::kMsSql) {
    try {
      s->Execute("ALTER SESSION SET NLS_SORT = 'BINARY'");
      ADD_FAILURE() << "SQL Server has no ALTER SESSION";
    } catch (const base::ENativeDatabaseError& e) {
      // For SQL Server the test ends with this refusal, since the settings read below belong to
      // Oracle.
      EXPECT_EQ(e.ErrorCode(), 50001);
    }
    return;
  }
  // The default is read before any ALTER SESSION, so that the later value is known to come from
  // the statement.
  EXPECT_EQ(s->SessionSetting("NLS_DATE_FORMAT"), "DD-MON-RR");
  s->Execute(CorpusText("adcNLS_DATE_FORMAT", bridge::Dialect::kOracle));
  s->Execute(CorpusText("adcNLS_SORT", bridge::Dialect::kOracle));
  EXPECT_EQ(s->SessionSetting("NLS_DATE_FORMAT"), "DD/MM/YYYY");
  EXPECT_EQ(s->SessionSetting("NLS_SORT"), "BINARY");
  // One value and one setting that are not taken. Both must be refused with an error, not silently
  // accepted and ignored.
  for (const char* refused : {"ALTER SESSION SET NLS_SORT = 'WEST_EUROPEAN'",
                              "ALTER SESSION SET NLS_LANGUAGE = 'BRAZILIAN PORTUGUESE'"}) {
    SCOPED_TRACE(refused);
    try {
      s->Execute(refused);
      ADD_FAILURE() << "not refused";
    } catch (const base::ENativeDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 20001);
    }
  }
  // A refused ALTER SESSION must leave the value set earlier as it was.
  EXPECT_EQ(s->SessionSetting("NLS_SORT"), "BINARY");
}

TEST_P(SessionTest, ResultColumnsAreNamedAsTheProductNamesThem) {
  Seed();
  const auto s = Connect();
  // The statement writes the parameter in capitals and the caller passes it in small letters, so
  // finding the row also shows that names are matched without regard to case.
  const Result r =
      s->Execute("SELECT CDVIATURA AS Veiculo, NRPLACA FROM VIATURA WHERE CDVIATURA = :P_CDVIATURA",
                 {{"p_cdviatura", "V1"}});
  ASSERT_EQ(r.columns.size(), 2u);
  // Oracle turns an unquoted alias into capitals, while SQL Server keeps it as written.
  EXPECT_EQ(r.columns[0].name, case_.product == Product::kOracle ? "VEICULO" : "Veiculo");
  EXPECT_EQ(r.columns[1].name, "NRPLACA");
  EXPECT_EQ(r.columns[1].type, ColumnType::kText);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][1].AsString(), "AAA1111");
}

// An empty result still types its computed columns as the product would: SQLite alone
// types an expression by its first non-null value, and without one a numeric column of the
// statement used to arrive as one of unknown type, which a typed field refused.
TEST_P(SessionTest, EmptyResultTypesItsExpressions) {
  Seed();
  const auto s = Connect();
  // No row has the code NONE, so the engine has no value from which to take the type of the
  // product in the first column.
  const Result r = s->Execute(
      "SELECT QTTRANSPITGR * 2 AS DOBRO, CDVIATURA FROM ITGRADEDISTR WHERE CDVIATURA = :P_CD",
      {{"P_CD", "NONE"}});
  ASSERT_EQ(r.columns.size(), 2u);
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(r.columns[0].type, ColumnType::kFloat);
  EXPECT_EQ(r.columns[1].type, ColumnType::kText);
}

// A failed statement must undo only itself. PostgreSQL by itself would refuse further statements
// after an error inside a transaction, so the insert of V4 after two failures is the telling step.
TEST_P(SessionTest, FailedStatementInATransactionLeavesTheEarlierWork) {
  Seed();
  const auto s = Connect();
  const std::string insert = "INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES (:C, :P)";
  s->StartTransaction();
  s->Execute(insert, {{"C", "V3"}, {"P", "CCC3333"}});
  // V1 is already there from Seed, so the insert breaks the key.
  EXPECT_THROW(s->Execute(insert, {{"C", "V1"}, {"P", "DDD4444"}}), base::ENativeDatabaseError);
  // The plate AAA1111 belongs to V1, so this fails on an update rather than an insert.
  EXPECT_THROW(s->Execute("UPDATE VIATURA SET NRPLACA = 'AAA1111' WHERE CDVIATURA = 'V3'"),
               base::ENativeDatabaseError);
  EXPECT_TRUE(s->InTransaction());
  s->Execute(insert, {{"C", "V4"}, {"P", "EEE5555"}});
  s->Execute("COMMIT");
  EXPECT_FALSE(s->InTransaction());
  // V3 and V4 join the two seeded rows.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 4);
  // V3 keeps the plate it was inserted with, so the failed update left no trace.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA WHERE CDVIATURA = 'V3' AND NRPLACA = 'CCC3333'"),
            1);
}

TEST_P(SessionTest, TransactionStatementsEndOnlyAnOpenTransaction) {
  const auto s = Connect();
  const std::string insert = "INSERT INTO VIATURA (CDVIATURA) VALUES (:C)";
  s->Execute(insert, {{"C", "V1"}});  // commits by itself
  // With no transaction open there is nothing to undo, so this must neither fail nor take back the
  // row just inserted.
  s->Execute("ROLLBACK");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 1);
  s->StartTransaction();
  s->Execute(insert, {{"C", "V2"}});
  // The transaction was opened by a method call but is ended by statement text, so both ways must
  // work on the same state.
  s->Execute("ROLLBACK");
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 1);
  s->StartTransaction();
  try {
    // Transactions do not nest. The second start must fail and leave the first one open, which the
    // last check confirms.
    s->StartTransaction();
    ADD_FAILURE() << "a second transaction was started";
  } catch (const base::ENativeDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), case_.product == Product::kOracle ? 20000 : 50000);
  }
  EXPECT_TRUE(s->InTransaction());
}

TEST_P(SessionTest, RefusedLogonsAreTheProductsErrors) {
  ConnectOptions options;
  options.product = case_.product;
  options.locator = Locator();
  int expected = 0;
  std::string mentions;
  if (case_.engine == EngineKind::kPostgreSql) {
    options.user = "nobody_here";  // no such role: the server refuses
    expected = case_.product == Product::kOracle ? 20000 : 50000;
    mentions = "nobody_here";
  } else if (case_.product == Product::kOracle) {
    expected = 1017;  // no user name: the product refuses
    mentions = "ORA-01017: invalid username/password; logon denied";
  } else {
    GTEST_SKIP() << "SQLite has no logins, and SQL Server takes a session without a user";
  }
  try {
    ConnectProduct(options);
    ADD_FAILURE() << "logon accepted";
  } catch (const base::ENativeDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), expected);
    // Looks for a part of the message only, since the words around the role name come from the
    // server.
    EXPECT_NE(e.Message().find(mentions), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace platform::dbserver::testing
