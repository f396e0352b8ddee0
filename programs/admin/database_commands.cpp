/*
 * Carries out the two commands that work on a database. Both check their own option values first,
 * then let EngineLogin vet the locator and possibly read a password, and open the session last, so
 * a mistyped value is reported before anyone is prompted or connected. CreateDb opens an engine
 * session directly and fills it with a schema and generated rows. RunSql goes through the product
 * layer instead and hands the result to PrintResult.
 */
#include "programs/admin/database_commands.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product_session.h"
#include "programs/admin/admin_commands.h"
#include "programs/admin/engine_login.h"
#include "programs/admin/result_table.h"
#include "programs/admin/sql_values.h"

namespace admin {
namespace {

// Used when --seed is absent; the closing message of create-db prints the seed, so a run can be
// repeated with the same one.
constexpr std::uint64_t kDefaultSeed = 1;

// Between the handful of rows of the tests and the large branch of the benchmarks: enough
// to try every screen by hand, made in seconds.
db::DemoSize SmallDemo() { return {3, 20, 6, 200, 1000, 5000, 3, 100, 5, 300}; }

db::DemoSize DemoSizeNamed(const std::string& name) {
  if (name == "tiny") return db::DemoSize::Tiny();
  if (name == "small") return SmallDemo();
  if (name == "large") return db::DemoSize::LargeBranch();
  throw ECommandError("--size must be tiny, small or large, not \"" + name + "\"");
}

// The whole text must be digits. from_chars skips no blanks and accepts no sign for an unsigned
// type; "12x" stops early, so end falls short of the text's end, and 18446744073709551616 sets the
// out-of-range error.
std::uint64_t SeedOf(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw ECommandError("--seed must be a whole number from 0 to 18446744073709551615, not \"" +
                        text + "\"");
  }
  return seed;
}

// SQLite has no logins; the name is what the session shows and, on Oracle, its schema.
constexpr const char* kDefaultSqliteUser = "GRADE";

platform::dbserver::Product ProductNamed(const std::string& name) {
  if (platform::base::SameText(name, "oracle")) return platform::dbserver::Product::kOracle;
  if (platform::base::SameText(name, "mssql")) return platform::dbserver::Product::kMsSql;
  throw ECommandError("--product must be oracle or mssql, not \"" + name + "\"");
}

}  // namespace

void CreateDb(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string size_name = line.size.value_or("small");
  const db::DemoSize size = DemoSizeNamed(size_name);
  const std::uint64_t seed = line.seed ? SeedOf(*line.seed) : kDefaultSeed;
  const platform::dbserver::Login login = EngineLogin(line, in, err);
  auto session = platform::dbserver::OpenSession(*line.engine_locator, login);
  // The try covers the schema step alone, because the hint about an empty database fits no other
  // failure. Errors while filling in the data pass through with their own message.
  try {
    db::CreateSchema(*session);
  } catch (const platform::base::Exception& e) {
    throw ECommandError("cannot create the schema (is the database empty?): " + e.Message());
  }
  db::FillDemoData(*session, size, seed);
  out << "created the schema and the " << size_name << " demo data (seed " << seed << ") in "
      << *line.engine_locator << "\n";
}

// Relies on the parser having made sure that product, engine_locator and statement are present.
void RunSql(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  platform::dbserver::ConnectOptions options;
  options.product = ProductNamed(*line.product);
  options.locator = *line.engine_locator;
  platform::dbserver::NamedValues values;
  // Values keep their command-line order, and the first bad one throws before a connection is
  // made.
  for (const std::string& param : line.params) values.push_back(ParseSqlParam(param));
  const std::string statement = platform::base::Utf8ToAnsi(*line.statement);
  // Converting back and comparing exposes loss: a character that Windows-1252 lacks, or a broken
  // UTF-8 sequence, does not return as the same bytes. Without this check an altered statement
  // could run.
  if (platform::base::AnsiToUtf8(statement) != *line.statement) {
    throw ECommandError("the statement holds characters outside Windows-1252 or is not UTF-8");
  }
  // Just the password is taken from the login; the user name comes from --user or the default
  // below.
  options.password = EngineLogin(line, in, err).password;
  // An explicit --user wins on either engine. Without one, SQLite gets the fixed name, while for
  // PostgreSQL the field keeps its initial value.
  if (line.user) {
    options.user = *line.user;
  } else if (platform::dbserver::LocatorEngine(options.locator) ==
             platform::dbserver::EngineKind::kSqlite) {
    options.user = kDefaultSqliteUser;
  }
  options.program = "grade-admin";
  // Connecting sits inside the try as well, so a refused logon is reported with its native number
  // just like a refused statement.
  try {
    const auto session = platform::dbserver::ConnectProduct(options);
    PrintResult(session->Execute(statement, values), out);
  } catch (const platform::base::ENativeDatabaseError& e) {
    throw ECommandError("native error " + std::to_string(e.ErrorCode()) + ": " + e.Message());
  }
}

}  // namespace admin
