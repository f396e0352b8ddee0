// driver_bench: the native driver families (the Oracle kind and the SQL Server kind) on a
// throwaway PostgreSQL server holding the tiny demo data, in one process:
//   cycle:    a new connection connects, runs one small SELECT with a parameter and
//             disconnects, with pooling off and with pooling on, interleaved round by
//             round; the report gives the medians and their ratio off/on;
//   prepared: a new query (KeepPrepared on) on a connected connection runs once (its
//             first run, which prepares it) and then again with a new parameter value;
//             the report gives the medians and their ratio first/again.
// The fastest runs are printed beside the medians as a check on a busy machine.
// KeepPrepared is the driver's bookkeeping: the engine session below keeps what it prepared
// by the statement's text (engine.h), whichever query sent it, so on this connection, which
// ran the text in the warm-up rounds, a new query's first run finds it prepared as well.
// first/again therefore shows the driver's own first-run costs, not a server's parse saved.
//
//   driver_bench [--rounds N]
//
// Exit status: 0 measured, 1 a run failed, 2 bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/drivers/common/session_pool.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "platform/dbserver/engine/engine.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace bench {
namespace {

using platform::drivers::SessionPool;
using platform::drivers::TCustomDAConnection;
using platform::drivers::TCustomDADataSet;
using platform::drivers::TMSConnection;
using platform::drivers::TMSQuery;
using platform::drivers::TOraQuery;
using platform::drivers::TOraSession;

constexpr const char* kUser = "grade";
constexpr const char* kPassword = "senha";
constexpr const char* kStatement = "SELECT CDVIATURA, NRPLACA FROM VIATURA WHERE CDVIATURA = :P_CD";
constexpr int kWarmUpRounds = 5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

template <typename F>
double TimeUs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// A database of the shared server owned by the user, with the user's schema, the tables and
// the tiny demo data. Returns its locator.
std::string MakeDatabase() {
  using platform::dbserver::OpenSession;
  auto& server = platform::dbserver::testing::PgTestServer::Shared();
  const std::string locator = server.CreateDatabase();
  {
    auto admin = OpenSession(locator);
    admin->ExecuteScript(std::string("CREATE ROLE ") + kUser + " LOGIN");
    const std::string database =
        admin->Execute("SELECT current_database()::text").rows.at(0).at(0).AsString();
    admin->ExecuteScript("ALTER DATABASE " + database + " OWNER TO " + kUser + ";" +
                         "CREATE SCHEMA " + kUser + " AUTHORIZATION " + kUser);
  }
  auto session = OpenSession(locator, platform::dbserver::Login{kUser, ""});
  db::CreateSchema(*session);
  db::FillDemoData(*session, db::DemoSize::Tiny(), 1);
  return locator;
}

std::vector<std::string> VehicleCodes(const std::string& locator) {
  auto session = platform::dbserver::OpenSession(locator, platform::dbserver::Login{kUser, ""});
  std::vector<std::string> codes;
  for (const auto& row : session->Execute("SELECT CDVIATURA FROM VIATURA ORDER BY 1").rows) {
    codes.push_back(row.at(0).AsString());
  }
  if (codes.size() < 2) throw std::runtime_error("the demo data hold fewer than two vehicles");
  return codes;
}

// A native driver family: its connection with the user's connect data, and its query of the
// measured statement attached to a connection (which must outlive it).
struct Family {
  const char* name;
  bool oracle;

  std::unique_ptr<TCustomDAConnection> NewConnection(const std::string& locator) const {
    if (oracle) {
      auto c = std::make_unique<TOraSession>();
      c->SetConnectString(std::string(kUser) + "/" + kPassword + "@" + locator);
      return c;
    }
    auto c = std::make_unique<TMSConnection>();
    c->SetServer(locator);
    c->SetUsername(kUser);
    c->SetPassword(kPassword);
    return c;
  }

  std::unique_ptr<TCustomDADataSet> NewQuery(TCustomDAConnection& c) const {
    std::unique_ptr<TCustomDADataSet> q;
    if (oracle) {
      auto ora = std::make_unique<TOraQuery>();
      ora->SetSession(&dynamic_cast<TOraSession&>(c));
      q = std::move(ora);
    } else {
      auto ms = std::make_unique<TMSQuery>();
      ms->SetConnection(&dynamic_cast<TMSConnection&>(c));
      q = std::move(ms);
    }
    q->SQL().SetText(kStatement);
    return q;
  }
};

// Runs the query with the value and checks that it found the vehicle.
void RunOnce(TCustomDADataSet& q, const std::string& code) {
  q.ParamByName("P_CD").SetValue(code);
  q.Open();
  if (q.RecordCount() != 1) throw std::runtime_error("vehicle " + code + " not found");
  q.Close();
}

struct Figures {
  std::vector<double> a, b;  // cycle: off, on; prepared: first, again
};

Figures MeasureCycle(const Family& family, const std::string& locator,
                     const std::vector<std::string>& codes, int rounds) {
  Figures f;
  const auto cycle = [&](bool pooling, const std::string& code) {
    auto c = family.NewConnection(locator);
    c->SetPooling(pooling);
    auto q = family.NewQuery(*c);
    c->Connect();
    RunOnce(*q, code);
    c->Disconnect();
  };
  for (int r = -kWarmUpRounds; r < rounds; ++r) {
    const std::string& code = codes[static_cast<std::size_t>(r + kWarmUpRounds) % codes.size()];
    // Alternate which mode goes first, so neither always follows the other.
    const bool off_first = r % 2 == 0;
    double off = 0, on = 0;
    if (off_first) off = TimeUs([&] { cycle(false, code); });
    on = TimeUs([&] { cycle(true, code); });
    if (!off_first) off = TimeUs([&] { cycle(false, code); });
    if (r < 0) continue;
    f.a.push_back(off);
    f.b.push_back(on);
  }
  SessionPool::Process().Clear();
  return f;
}

Figures MeasurePrepared(const Family& family, const std::string& locator,
                        const std::vector<std::string>& codes, int rounds) {
  Figures f;
  auto c = family.NewConnection(locator);
  c->Connect();
  for (int r = -kWarmUpRounds; r < rounds; ++r) {
    const std::size_t i = static_cast<std::size_t>(r + kWarmUpRounds) % codes.size();
    const std::string& first_code = codes[i];
    const std::string& again_code = codes[(i + 1) % codes.size()];
    auto q = family.NewQuery(*c);
    q->Options().KeepPrepared = true;
    const double first = TimeUs([&] { RunOnce(*q, first_code); });
    if (!q->Prepared()) throw std::runtime_error("the query did not stay prepared");
    const double again = TimeUs([&] { RunOnce(*q, again_code); });
    if (r < 0) continue;
    f.a.push_back(first);
    f.b.push_back(again);
  }
  c->Disconnect();
  return f;
}

void PrintRow(const char* family, const char* what, const char* a_name, const char* b_name,
              const Figures& f) {
  const double a = Median(f.a), b = Median(f.b);
  const double a_best = Best(f.a), b_best = Best(f.b);
  std::printf("%-11s %-9s %-6s %10.1f %-6s %10.1f %-10s %7.2f %12.2f\n", family, what, a_name, a,
              b_name, b, (std::string(a_name) + "/" + b_name).c_str(), a / b, a_best / b_best);
}

int Run(int rounds) {
  std::printf("driver_bench: PostgreSQL (throwaway server), tiny demo data, %d rounds; times are "
              "medians in microseconds\n",
              rounds);
  const std::string locator = MakeDatabase();
  const std::vector<std::string> codes = VehicleCodes(locator);
  std::printf("%-11s %-9s %-6s %10s %-6s %10s %-10s %7s %12s\n", "family", "measure", "a",
              "a us", "b", "b us", "ratio", "median", "fastest runs");
  for (const Family& family : {Family{"Oracle", true}, Family{"SQL Server", false}}) {
    PrintRow(family.name, "cycle", "off", "on", MeasureCycle(family, locator, codes, rounds));
    PrintRow(family.name, "prepared", "first", "again",
             MeasurePrepared(family, locator, codes, rounds));
  }
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  int rounds = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      if (rounds < 1) {
        std::fprintf(stderr, "driver_bench: --rounds needs a positive number\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: driver_bench [--rounds N]\n");
      return 2;
    }
  }
  try {
    return bench::Run(rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "driver_bench: %s\n", e.what());
    return 1;
  }
}
