// EngineTest: a test run once per engine, with a fresh fixture database and a translator
// over the fixture catalog. PostgreSQL tests are skipped, with the reason, where no
// throwaway cluster can run.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixture_schema.h"
#include "platform/base/text.h"
#include "platform/dbserver/bridge/statement_translator.h"
#include "test_database.h"

namespace platform::dbserver::bridge::testing {

using Params = std::map<std::string, Cell>;  // by upper-case parameter name

class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::kSqlite) {
      db_ = OpenSqliteFixture();
      return;
    }
    std::string why;
    db_ = OpenPostgresFixture(&why);
    if (!db_) GTEST_SKIP() << "no PostgreSQL cluster: " << why;
  }

  Engine engine() const { return GetParam(); }

  // Translates `text` of `dialect` for this engine and runs it with the named parameters
  // (a name not given is bound as null).
  std::vector<Row> Run(Dialect dialect, const std::string& text, const Params& params = {}) {
    const std::shared_ptr<const Translation> t = translator_.Translate(dialect, engine(), text);
    std::vector<Cell> values;
    for (const std::string& name : t->parameter_names) {
      const auto it = params.find(base::UpperCase(name));
      values.push_back(it == params.end() ? std::nullopt : it->second);
    }
    return db_->Query(t->text, values);
  }

  std::unique_ptr<TestDatabase> db_;
  StatementTranslator translator_{FixtureCatalog()};
};

// Runs engine-native statements that fill the fixture.
inline void Fill(TestDatabase& db, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) db.Execute(sql);
}

inline std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace platform::dbserver::bridge::testing
