// Every collected statement of the system, in each of its dialects, translates for both
// engines and runs there against the fixture schema.
#include <gtest/gtest.h>

#include "engine_test.h"
#include "platform/dbserver/bridge/sql_lexer.h"
#include "statement_corpus.h"

namespace platform::dbserver::bridge::testing {
namespace {

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(StatementCorpus, EveryStatementTranslatesForBothEngines) {
  const std::vector<CorpusStatement> corpus = LoadCorpus();
  ASSERT_FALSE(corpus.empty());
  const Catalog catalog = FixtureCatalog();
  for (const CorpusStatement& s : corpus) {
    for (Engine engine : {Engine::kSqlite, Engine::kPostgres}) {
      SCOPED_TRACE(s.name + " (" + DialectName(s.dialect) + " on " + EngineName(engine) + ")");
      Translation t;
      ASSERT_NO_THROW(t = TranslateStatement(s.dialect, engine, s.text, catalog));
      EXPECT_EQ(t.parameter_names, ParameterNames(s.text));
      // The data modules join their lines with CR LF.
      EXPECT_EQ(TranslateStatement(s.dialect, engine, WithCrLf(s.text), catalog).text, t.text);
      if (t.kind != StatementKind::kSessionSetting) {
        EXPECT_FALSE(t.text.empty());
      }
    }
  }
}

class StatementCorpusRuns : public EngineTest {};

TEST_P(StatementCorpusRuns, EveryStatementRunsOnTheFixtureSchema) {
  for (const CorpusStatement& s : LoadCorpus()) {
    SCOPED_TRACE(s.name + " (" + DialectName(s.dialect) + ")");
    const auto t = translator_.Translate(s.dialect, engine(), s.text);
    // Transaction and session statements are carried out by the session itself.
    if (t->kind == StatementKind::kCommit || t->kind == StatementKind::kSessionSetting) continue;
    EXPECT_NO_THROW(db_->Query(t->text, std::vector<Cell>(t->parameter_names.size())));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementCorpusRuns,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineParamName);

}  // namespace
}  // namespace platform::dbserver::bridge::testing
