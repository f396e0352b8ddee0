// vehicle_list_bench: the vehicle list (xssVeiculo) on a demo branch, once through the
// database stand-in as the server's driver calls it (product dialect text and named
// parameters in, product rows out) and once as the same engine text straight through the
// engine's client library. Both run in the same process, interleaved round by round, on
// each engine and for both dialects; the report gives the medians and their ratio (the
// stand-in's overhead; target at most 1.05), the ratio of the fastest runs as a check on a
// busy machine, and whether the statement itself stays within kStatementTargetMs.
//
//   vehicle_list_bench [--size tiny|large] [--engines sqlite,postgresql] [--rounds N]
//                      [--sqlite-db FILE] [--plan]
//
// --sqlite-db reuses a database made before (grade-admin create-db of the same size)
// instead of making one in a temporary directory; PostgreSQL always gets a throwaway
// server of its own. --plan prints each engine's plan of the statement.
// Exit status: 0 measured (whatever the verdicts), 1 a run failed, 2 bad arguments.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/dbserver/native_runner.h"
#include "bench/dbserver/stand_in_runner.h"
#include "bench/dbserver/vehicle_list_case.h"
#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/date_time_text.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace bench {
namespace {

using platform::base::Variant;
using platform::dbserver::EngineKind;
using platform::dbserver::bridge::Dialect;

constexpr double kOverheadTarget = 1.05;
constexpr double kStatementTargetMs = 50;

struct Options {
  std::string size = "large";
  bool sqlite = true;
  bool postgresql = true;
  int rounds = 50;
  std::string sqlite_db;
  bool plan = false;
};

struct Measurement {
  std::string engine;
  Dialect dialect;
  std::size_t rows = 0;
  double direct_ms = 0;  // medians
  double stand_in_ms = 0;
  double direct_best_ms = 0;  // fastest runs: the least disturbed by the rest of the machine
  double stand_in_best_ms = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename F>
double TimeMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The parameter values in the engine text's order, as the engine reads them from text.
std::vector<NativeValue> NativeValues(const std::vector<std::string>& names,
                                      const NamedValues& values) {
  std::vector<NativeValue> out;
  for (const std::string& name : names) {
    const Variant& v = values.at(platform::base::UpperCase(name));
    if (v.IsClear()) {
      out.emplace_back(std::nullopt);
    } else if (v.Kind() == platform::base::VariantKind::kDateTime) {
      out.emplace_back(platform::dbserver::DateTimeToEngineText(v.AsDateTime()));
    } else {
      out.emplace_back(platform::base::AnsiToUtf8(v.AsString()));
    }
  }
  return out;
}

std::vector<Measurement> MeasureEngine(const std::string& engine, const std::string& locator,
                                       EngineKind kind, const Options& options) {
  auto setup = platform::dbserver::OpenSession(locator);
  const NamedValues call = PickVehicleListCall(*setup);
  setup.reset();
  std::vector<Measurement> results;
  for (Dialect dialect : {Dialect::kOracle, Dialect::kMsSql}) {
    const std::string text = VehicleListText(dialect);
    auto stand_in = OpenStandIn(dialect, locator);
    const EngineText engine_text = stand_in->Translated(text);
    const std::vector<NativeValue> values = NativeValues(engine_text.parameter_names, call);
    auto direct = kind == EngineKind::kSqlite ? OpenNativeSqlite(locator, engine_text.text)
                                              : OpenNativePostgres(locator, engine_text.text);
    if (options.plan) {
      std::cout << engine << " plan, " << platform::dbserver::bridge::DialectName(dialect)
                << " text:\n";
      for (const std::string& line : direct->Plan(values)) std::cout << "  " << line << "\n";
    }
    Measurement m{engine, dialect};
    std::size_t stand_in_rows = 0;
    for (int warm = 0; warm < 3; ++warm) {
      m.rows = direct->Run(values);
      stand_in_rows = stand_in->Run(text, call);
    }
    if (stand_in_rows != m.rows) {
      throw std::runtime_error(engine + ": the stand-in returned " + std::to_string(stand_in_rows) +
                               " rows, the engine " + std::to_string(m.rows));
    }
    std::vector<double> direct_ms, stand_in_ms;
    for (int round = 0; round < options.rounds; ++round) {
      // Alternate which goes first, so that neither always meets a warmer cache.
      const auto run_direct = [&] { direct_ms.push_back(TimeMs([&] { direct->Run(values); })); };
      const auto run_stand_in = [&] {
        stand_in_ms.push_back(TimeMs([&] { stand_in->Run(text, call); }));
      };
      if (round % 2 == 0) {
        run_direct();
        run_stand_in();
      } else {
        run_stand_in();
        run_direct();
      }
    }
    m.direct_ms = Median(direct_ms);
    m.stand_in_ms = Median(stand_in_ms);
    m.direct_best_ms = *std::min_element(direct_ms.begin(), direct_ms.end());
    m.stand_in_best_ms = *std::min_element(stand_in_ms.begin(), stand_in_ms.end());
    results.push_back(m);
  }
  return results;
}

std::string MakeDatabase(const std::string& locator, const db::DemoSize& size) {
  auto session = platform::dbserver::OpenSession(locator);
  db::CreateSchema(*session);
  db::FillDemoData(*session, size, 1);
  return locator;
}

int Run(const Options& options) {
  const db::DemoSize size =
      options.size == "tiny" ? db::DemoSize::Tiny() : db::DemoSize::LargeBranch();
  std::vector<Measurement> all;
  std::filesystem::path temp;
  if (options.sqlite) {
    std::string locator = options.sqlite_db;
    if (locator.empty()) {
      std::string dir = (std::filesystem::temp_directory_path() / "vehicle-bench-XXXXXX").string();
      if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("cannot make a directory");
      temp = dir;
      std::cerr << "making the " << options.size << " demo data on SQLite...\n";
      locator = MakeDatabase((temp / "bench.db").string(), size);
    }
    const auto m = MeasureEngine("SQLite", locator, EngineKind::kSqlite, options);
    all.insert(all.end(), m.begin(), m.end());
  }
  if (options.postgresql) {
    auto& server = platform::dbserver::testing::PgTestServer::Shared();
    std::cerr << "making the " << options.size << " demo data on PostgreSQL...\n";
    const std::string locator = MakeDatabase(server.CreateDatabase(), size);
    const auto m = MeasureEngine("PostgreSQL", locator, EngineKind::kPostgreSql, options);
    all.insert(all.end(), m.begin(), m.end());
  }
  if (!temp.empty()) std::filesystem::remove_all(temp);

  std::printf("vehicle list, %s demo data, median of %d rounds\n", options.size.c_str(),
              options.rounds);
  std::printf("%-11s %-11s %5s %10s %12s %7s %10s  %s\n", "engine", "dialect", "rows", "direct ms",
              "stand-in ms", "ratio", "best ratio", "verdict");
  for (const Measurement& m : all) {
    const double ratio = m.stand_in_ms / m.direct_ms;
    const double best_ratio = m.stand_in_best_ms / m.direct_best_ms;
    std::string verdict = ratio <= kOverheadTarget ? "overhead ok" : "OVERHEAD ABOVE TARGET";
    verdict += m.direct_ms <= kStatementTargetMs ? ", statement ok" : ", STATEMENT SLOW";
    std::printf("%-11s %-11s %5zu %10.3f %12.3f %7.3f %10.3f  %s\n", m.engine.c_str(),
                platform::dbserver::bridge::DialectName(m.dialect), m.rows, m.direct_ms,
                m.stand_in_ms, ratio, best_ratio, verdict.c_str());
  }
  std::printf("ratio: of the medians (the verdict), best ratio: of the fastest runs\n");
  std::printf("targets: ratio <= %.2f; statement (direct median) <= %.0f ms\n", kOverheadTarget,
              kStatementTargetMs);
  return 0;
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value) {
      o.size = argv[++i];
      if (o.size != "tiny" && o.size != "large") return std::nullopt;
    } else if (arg == "--engines" && has_value) {
      const std::string engines = argv[++i];
      o.sqlite = engines.find("sqlite") != std::string::npos;
      o.postgresql = engines.find("postgresql") != std::string::npos;
    } else if (arg == "--rounds" && has_value) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sqlite-db" && has_value) {
      o.sqlite_db = argv[++i];
    } else if (arg == "--plan") {
      o.plan = true;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const auto options = bench::Parse(argc, argv);
  if (!options) {
    std::cerr << "usage: vehicle_list_bench [--size tiny|large] [--engines sqlite,postgresql] "
                 "[--rounds N] [--sqlite-db FILE] [--plan]\n";
    return 2;
  }
  try {
    return bench::Run(*options);
  } catch (const std::exception& e) {
    std::cerr << "vehicle_list_bench: " << e.what() << "\n";
    return 1;
  }
}
