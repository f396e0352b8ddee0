// xdb_bench: what the data-access layer adds to a call. The vehicle list of a demo branch is
// opened, fetched (every field of every row read) and closed, once through XDb (the query
// xqryVeiculo of a data module read from its description, parameters bound by name,
// transferred to the driver when it opens) and once through the driver family directly (a
// driver query of the same family and options on its own driver connection, parameters
// set on the driver). Both run in the same process, interleaved round by round, for each
// engine, each dialect and each driver family. Before measuring, both paths must return the
// same rows.
//
// A run builds both paths afresh (new server sessions) and times --rounds pairs; its ratio
// is XDb/direct of its two medians. The report gives the median of the runs' ratios (target
// at most kOverheadTarget) with the lowest and highest run. Several runs, because on a
// shared machine a stretch of rounds of one path can run at twice its time (seen on
// PostgreSQL, whose server works in processes of its own): a single run's ratio then says
// more about the machine than about XDb, the median over the runs does not.
//
//   xdb_bench [--size tiny|large] [--engines sqlite,postgresql] [--kinds native,ado]
//             [--runs N] [--rounds N]
//
// The settings, which choose the driver family, are read once per process; the program
// therefore makes the databases once and measures each family in a child process of its
// own (the same program with --child), which prints its rows of the report.
// Exit status: 0 measured (whatever the verdicts), 1 a run failed, 2 bad arguments.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/dbserver/vehicle_list_case.h"
#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_dataset.h"
#include "platform/drivers/ms/ms_connection.h"
#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ora/ora_query.h"
#include "platform/drivers/ora/ora_session.h"
#include "settings/Srv_Registro.h"
#include "tests/dbserver/engine/support/pg_test_server.h"
#include "tests/settings/settings_store.h"
#include "tests/xdb/module/dtm_veiculo_teste.h"

extern char** environ;

namespace bench {
namespace {

using platform::base::Variant;
using platform::data::TDataSet;
using platform::dbserver::bridge::Dialect;

constexpr double kOverheadTarget = 1.10;
constexpr int kWarmUpRounds = 3;
constexpr const char* kUser = "grade";
constexpr const char* kPassword = "senha";

struct Options {
  std::string size = "large";
  bool sqlite = true;
  bool postgresql = true;
  bool native = true;
  bool ado = true;
  int runs = 7;
  int rounds = 20;
  // Child process: the family's connection type and the databases the parent made.
  std::string child_conn_type;
  std::string sqlite_db;
  std::string pg_db;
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

// --- The databases (parent)

void FillDemo(const std::string& locator, const db::DemoSize& size) {
  auto session = platform::dbserver::OpenSession(locator, platform::dbserver::Login{kUser, ""});
  db::CreateSchema(*session);
  db::FillDemoData(*session, size, 1);
}

// A database of the shared server owned by the user, with the user's schema (the Oracle kind
// qualifies names with the user).
std::string MakePostgresDatabase(const db::DemoSize& size) {
  using platform::dbserver::OpenSession;
  auto& server = platform::dbserver::testing::PgTestServer::Shared();
  const std::string locator = server.CreateDatabase();
  {
    auto admin = OpenSession(locator);
    if (admin->Execute("SELECT 1 FROM pg_roles WHERE rolname = $1", {Variant(kUser)})
            .rows.empty()) {
      admin->ExecuteScript(std::string("CREATE ROLE ") + kUser + " LOGIN");
    }
    const std::string database =
        admin->Execute("SELECT current_database()::text").rows.at(0).at(0).AsString();
    admin->ExecuteScript("ALTER DATABASE " + database + " OWNER TO " + kUser + ";" +
                         "CREATE SCHEMA " + kUser + " AUTHORIZATION " + kUser);
  }
  FillDemo(locator, size);
  return locator;
}

// Runs this program again with args; its output goes where ours goes.
int RunChild(const std::vector<std::string>& args) {
  std::vector<std::string> argv_strings{"/proc/self/exe"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::cerr.flush();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start the measuring process");
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost the measuring process");
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// --- The measurement (child)

struct EngineIds {
  const char* engine;
  const std::string* locator;
  const char* oracle_id;
  const char* mssql_id;
};

// The settings of the family: ids 211/212 name the SQLite database, 311/312 the PostgreSQL
// one, as Oracle and as SQL Server.
class BenchSettings {
 public:
  explicit BenchSettings(const Options& options) {
    using settings::testing::Enciphered;
    using settings::testing::Text;
    std::vector<std::string> lines = {Text("DBConnType", options.child_conn_type)};
    const auto add = [&](const std::string& suffix, const char* provider,
                         const std::string& locator, const char* used) {
      lines.push_back(Enciphered("StringConex" + suffix,
                                 std::string("Provider=") + provider + ";Data Source=" + locator +
                                     ";User ID=" + kUser + ";Password=" + kPassword));
      lines.push_back(Text("UsedDatabase" + suffix, used));
      lines.push_back(Text("DBOwner" + suffix, "GRADE"));
    };
    if (!options.sqlite_db.empty()) {
      add("", "GradeOracle", options.sqlite_db, "ORACLE");
      add("212", "GradeMSSQL", options.sqlite_db, "MSSQL");
    }
    if (!options.pg_db.empty()) {
      add("311", "GradeOracle", options.pg_db, "ORACLE");
      add("312", "GradeMSSQL", options.pg_db, "MSSQL");
    }
    files_.WriteStore(lines);
    ::setenv("GRADE_REGISTRY", files_.Store().c_str(), 1);
    ::setenv("GRADE_KEYFILE", files_.KeyFile().c_str(), 1);
    settings::LoadSettings();
  }

 private:
  settings::testing::SettingsFiles files_;
};

// Reads every field of every row, as a caller that packs or shows the rows does.
std::size_t Walk(TDataSet& dataset) {
  std::size_t values = 0;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    for (int i = 0; i < dataset.FieldCount(); ++i) {
      if (!dataset.Fields()[i].Value().IsClear()) ++values;
    }
  }
  return values;
}

// Every value of every row as text, to compare the two paths once.
std::vector<std::string> Contents(TDataSet& dataset) {
  std::vector<std::string> out;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::string row;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
      const Variant v = dataset.Fields()[i].Value();
      row += v.IsClear() ? "<null>" : v.AsString();
      row += '|';
    }
    out.push_back(std::move(row));
  }
  return out;
}

// The vehicle-list statement on a driver connection of the family, without XDb: the same
// driver options as the XDb driver datasets, the parameters set on the driver (ADO lists a
// name once per occurrence, so each occurrence gets the value).
class DirectQuery {
 public:
  DirectQuery(xdb::TXDBType type, const std::string& connect_string, const std::string& text) {
    using namespace platform::drivers;
    if (type == xdb::xdtCR_Oracle) {
      auto session = std::make_unique<TOraSession>();
      session->Options().EnableIntegers = false;
      session->SetConnectString(connect_string);
      session->Connect();
      auto query = std::make_unique<TOraQuery>();
      query->SetAutoCommit(true);
      query->Options().RequiredFields = false;
      query->Options().KeepPrepared = true;
      query->SetFetchAll(true);
      query->SetSession(session.get());
      query->SQL().SetText(text);
      connection_ = std::move(session);
      dataset_ = std::move(query);
    } else if (type == xdb::xdtCR_MSSQL) {
      auto connection = std::make_unique<TMSConnection>();
      connection->SetConnectString(connect_string);
      connection->Connect();
      auto query = std::make_unique<TMSQuery>();
      query->Options().AutoPrepare = true;
      query->SetFetchAll(true);
      query->SetConnection(connection.get());
      query->SQL().SetText(text);
      connection_ = std::move(connection);
      dataset_ = std::move(query);
    } else {
      auto connection = std::make_unique<TADOConnection>();
      connection->SetLoginPrompt(false);
      connection->SetConnectionString(connect_string);
      connection->Open();
      auto query = std::make_unique<TADOQuery>();
      query->SetEnableBCD(false);
      query->SetConnection(connection.get());
      query->SQL().SetText(text);
      connection_ = std::move(connection);
      dataset_ = std::move(query);
    }
  }

  ~DirectQuery() { dataset_.reset(); }

  TDataSet& DataSet() { return *dataset_; }

  void Bind(const NamedValues& call) {
    dataset_->Close();
    if (auto* native = dynamic_cast<platform::drivers::TCustomDADataSet*>(dataset_.get())) {
      for (const auto& [name, value] : call) native->ParamByName(name).SetValue(value);
      return;
    }
    auto& parameters = dynamic_cast<platform::drivers::TADOQuery&>(*dataset_).Parameters();
    for (int i = 0; i < parameters.Count(); ++i) {
      parameters[i].SetValue(call.at(platform::base::UpperCase(parameters[i].Name())));
    }
  }

 private:
  std::unique_ptr<platform::component::TComponent> connection_;
  std::unique_ptr<TDataSet> dataset_;  // destroyed before its connection
};

// One run: a fresh data module and a fresh driver connection, then rounds of the two paths,
// interleaved.
struct RunFigures {
  std::vector<double> direct_ms, xdb_ms;
  double Ratio() const { return Median(xdb_ms) / Median(direct_ms); }
};

struct Measurement {
  std::string kind;
  std::string engine;
  Dialect dialect;
  std::size_t rows = 0;
  std::vector<RunFigures> runs;
};

RunFigures MeasureRun(const char* id, const NamedValues& call, const Options& options,
                      std::size_t& rows) {
  const xdb::testing::VeiculoCall veiculo{
      call.at("P_NRINSJURTRAN").AsString(), call.at("P_DTHRENTGRADE").AsDateTime(),
      call.at("P_CDFILIAL").AsString(),     call.at("P_NRPEDIDO").AsString(),
      call.at("P_NRITEMPED").AsString(),    call.at("P_NRGRADEDISTR").AsString()};
  auto module = xdb::testing::TdtmVeiculoTeste::Create();
  module->SelectConnection(id);
  xdb::TXQuery& xquery = *module->xqryVeiculo;
  DirectQuery direct(module->adcVeiculoTeste->ServerType(), settings::GetConnectString(id),
                     xquery.SQL().Text());

  const auto run_xdb = [&] {
    module->BindVeiculo(veiculo);
    xquery.Open();
    Walk(*xquery.Query());
    xquery.Close();
  };
  const auto run_direct = [&] {
    direct.Bind(call);
    direct.DataSet().Open();
    Walk(direct.DataSet());
    direct.DataSet().Close();
  };

  module->BindVeiculo(veiculo);
  xquery.Open();
  const auto through_xdb = Contents(*xquery.Query());
  xquery.Close();
  direct.Bind(call);
  direct.DataSet().Open();
  const auto through_driver = Contents(direct.DataSet());
  direct.DataSet().Close();
  if (through_xdb != through_driver || through_xdb.empty()) {
    throw std::runtime_error(std::string("id ") + id + ": XDb returned " +
                             std::to_string(through_xdb.size()) + " rows, the driver " +
                             std::to_string(through_driver.size()) + ", or other values");
  }
  rows = through_xdb.size();

  for (int warm = 0; warm < kWarmUpRounds; ++warm) {
    run_xdb();
    run_direct();
  }
  RunFigures f;
  for (int round = 0; round < options.rounds; ++round) {
    // Alternate which goes first, so that neither always meets a warmer cache.
    if (round % 2 == 0) {
      f.direct_ms.push_back(TimeMs(run_direct));
      f.xdb_ms.push_back(TimeMs(run_xdb));
    } else {
      f.xdb_ms.push_back(TimeMs(run_xdb));
      f.direct_ms.push_back(TimeMs(run_direct));
    }
  }
  return f;
}

Measurement Measure(const EngineIds& engine, Dialect dialect, const Options& options) {
  const char* id = dialect == Dialect::kOracle ? engine.oracle_id : engine.mssql_id;
  NamedValues call;
  {
    auto session =
        platform::dbserver::OpenSession(*engine.locator, platform::dbserver::Login{kUser, ""});
    call = PickVehicleListCall(*session);
  }
  Measurement m{
      options.child_conn_type == "CORELAB" ? "native" : "ADO", engine.engine, dialect, 0, {}};
  for (int run = 0; run < options.runs; ++run) {
    m.runs.push_back(MeasureRun(id, call, options, m.rows));
  }
  return m;
}

int RunMeasuringChild(const Options& options) {
  BenchSettings settings_files(options);
  std::vector<EngineIds> engines;
  if (!options.sqlite_db.empty()) engines.push_back({"SQLite", &options.sqlite_db, "211", "212"});
  if (!options.pg_db.empty()) engines.push_back({"PostgreSQL", &options.pg_db, "311", "312"});
  for (const EngineIds& engine : engines) {
    for (Dialect dialect : {Dialect::kOracle, Dialect::kMsSql}) {
      const Measurement m = Measure(engine, dialect, options);
      std::vector<double> ratios, direct_ms, xdb_ms;
      for (const RunFigures& f : m.runs) {
        ratios.push_back(f.Ratio());
        direct_ms.insert(direct_ms.end(), f.direct_ms.begin(), f.direct_ms.end());
        xdb_ms.insert(xdb_ms.end(), f.xdb_ms.begin(), f.xdb_ms.end());
      }
      const double ratio = Median(ratios);
      const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
      std::printf("%-7s %-11s %-11s %5zu %10.3f %8.3f %7.3f %6.3f-%-6.3f  %s\n", m.kind.c_str(),
                  m.engine.c_str(), platform::dbserver::bridge::DialectName(m.dialect), m.rows,
                  Median(direct_ms), Median(xdb_ms), ratio, *low, *high,
                  ratio <= kOverheadTarget ? "overhead ok" : "OVERHEAD ABOVE TARGET");
      std::fflush(stdout);
    }
  }
  return 0;
}

int Run(const Options& options) {
  const db::DemoSize size =
      options.size == "tiny" ? db::DemoSize::Tiny() : db::DemoSize::LargeBranch();
  std::string dir = (std::filesystem::temp_directory_path() / "xdb-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("cannot make a directory");
  const std::filesystem::path temp = dir;
  std::string sqlite_db, pg_db;
  int status = 0;
  try {
    if (options.sqlite) {
      std::cerr << "making the " << options.size << " demo data on SQLite...\n";
      sqlite_db = (temp / "bench.db").string();
      FillDemo(sqlite_db, size);
    }
    if (options.postgresql) {
      std::cerr << "making the " << options.size << " demo data on PostgreSQL...\n";
      pg_db = MakePostgresDatabase(size);
    }
    std::printf(
        "vehicle list through XDb and through the driver family, %s demo data, "
        "%d runs of %d rounds\n",
        options.size.c_str(), options.runs, options.rounds);
    std::printf("%-7s %-11s %-11s %5s %10s %8s %7s %-13s  %s\n", "family", "engine", "dialect",
                "rows", "direct ms", "XDb ms", "ratio", "runs' range", "verdict");
    for (const auto& [wanted, conn_type] :
         {std::pair{options.native, "CORELAB"}, std::pair{options.ado, "ADO"}}) {
      if (!wanted) continue;
      std::vector<std::string> args = {"--child",  conn_type,
                                       "--runs",   std::to_string(options.runs),
                                       "--rounds", std::to_string(options.rounds)};
      if (!sqlite_db.empty()) args.insert(args.end(), {"--sqlite-db", sqlite_db});
      if (!pg_db.empty()) args.insert(args.end(), {"--pg-db", pg_db});
      if (RunChild(args) != 0) status = 1;
    }
    std::printf(
        "ratio: the median over the runs of XDb/direct of each run's medians (the "
        "verdict); runs' range: the lowest and highest run; ms: medians of all rounds; "
        "target: ratio <= %.2f\n",
        kOverheadTarget);
  } catch (...) {
    std::filesystem::remove_all(temp);
    throw;
  }
  std::filesystem::remove_all(temp);
  return status;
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
    } else if (arg == "--kinds" && has_value) {
      const std::string kinds = argv[++i];
      o.native = kinds.find("native") != std::string::npos;
      o.ado = kinds.find("ado") != std::string::npos;
    } else if (arg == "--rounds" && has_value) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--runs" && has_value) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--child" && has_value) {
      o.child_conn_type = argv[++i];
    } else if (arg == "--sqlite-db" && has_value) {
      o.sqlite_db = argv[++i];
    } else if (arg == "--pg-db" && has_value) {
      o.pg_db = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (o.child_conn_type.empty() && (!o.sqlite_db.empty() || !o.pg_db.empty())) return std::nullopt;
  if ((!o.sqlite && !o.postgresql) || (!o.native && !o.ado)) return std::nullopt;
  return o;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const auto options = bench::Parse(argc, argv);
  if (!options) {
    std::cerr << "usage: xdb_bench [--size tiny|large] [--engines sqlite,postgresql] "
                 "[--kinds native,ado] [--runs N] [--rounds N]\n";
    return 2;
  }
  try {
    return options->child_conn_type.empty() ? bench::Run(*options)
                                            : bench::RunMeasuringChild(*options);
  } catch (const std::exception& e) {
    std::cerr << "xdb_bench: " << e.what() << "\n";
    return 1;
  }
}
