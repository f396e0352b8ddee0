#include "programs/admin/database_commands.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "db/demo_data.h"
#include "db/schema.h"
#include "platform/dbserver/engine/engine.h"
#include "programs/admin/admin_commands.h"
#include "programs/admin/engine_login.h"

namespace admin {
namespace {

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

std::uint64_t SeedOf(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw ECommandError("--seed must be a whole number from 0 to 18446744073709551615, not \"" +
                        text + "\"");
  }
  return seed;
}

}  // namespace

void CreateDb(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string size_name = line.size.value_or("small");
  const db::DemoSize size = DemoSizeNamed(size_name);
  const std::uint64_t seed = line.seed ? SeedOf(*line.seed) : kDefaultSeed;
  const platform::dbserver::Login login = EngineLogin(line, in, err);
  auto session = platform::dbserver::OpenSession(*line.engine_locator, login);
  try {
    db::CreateSchema(*session);
  } catch (const platform::base::Exception& e) {
    throw ECommandError("cannot create the schema (is the database empty?): " + e.Message());
  }
  db::FillDemoData(*session, size, seed);
  out << "created the schema and the " << size_name << " demo data (seed " << seed << ") in "
      << *line.engine_locator << "\n";
}

}  // namespace admin
