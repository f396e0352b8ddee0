#include "bench/stand_in_runner.h"

#include <cctype>

#include "db/schema.h"
#include "platform/dbserver/bridge/statement_translator.h"
#include "platform/dbserver/engine/engine.h"

namespace bench {
namespace {

using platform::dbserver::EngineKind;
using platform::dbserver::Session;
namespace bridge = platform::dbserver::bridge;

// The column types of the schema, as the bridge needs them.
bridge::Catalog SchemaCatalog() {
  bridge::Catalog catalog;
  for (const db::TableDef& t : db::Schema()) {
    std::vector<bridge::Catalog::Column> columns;
    for (const db::ColumnDef& c : t.columns) {
      bridge::ValueType type = bridge::ValueType::kText;
      if (c.kind == db::ColumnKind::kNumber || c.kind == db::ColumnKind::kInteger) {
        type = bridge::ValueType::kNumber;
      } else if (c.kind == db::ColumnKind::kDateTime) {
        type = bridge::ValueType::kDateTime;
      } else if (c.kind == db::ColumnKind::kBytes) {
        type = bridge::ValueType::kBytes;
      }
      columns.push_back({c.name, type});
    }
    catalog.AddTable(t.name, std::move(columns));
  }
  return catalog;
}

// The engine session takes $k where the bridge prints SQLite's ?k. The vehicle list's
// texts hold no '?' of their own.
std::string SessionText(std::string text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '?' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) text[i] = '$';
  }
  return text;
}

// The stand-in's own path for a statement: the bridge's cached translation, the values
// bound by name, the engine session, the rows read into values.
class BridgeOnEngine : public StandInRunner {
 public:
  BridgeOnEngine(bridge::Dialect dialect, const std::string& locator)
      : dialect_(dialect),
        session_(platform::dbserver::OpenSession(locator)),
        engine_(session_->Kind() == EngineKind::kSqlite ? bridge::Engine::kSqlite
                                                        : bridge::Engine::kPostgres),
        translator_(SchemaCatalog()) {}

  EngineText Translated(const std::string& text) override {
    const auto t = translator_.Translate(dialect_, engine_, text);
    return {t->text, t->parameter_names};
  }

  std::size_t Run(const std::string& text, const NamedValues& values) override {
    const auto t = translator_.Translate(dialect_, engine_, text);
    std::vector<platform::base::Variant> bound;
    for (const std::string& name : t->parameter_names) bound.push_back(values.at(name));
    const std::string sql = engine_ == bridge::Engine::kSqlite ? SessionText(t->text) : t->text;
    return session_->Execute(sql, bound).rows.size();
  }

 private:
  bridge::Dialect dialect_;
  std::unique_ptr<Session> session_;
  bridge::Engine engine_;
  bridge::StatementTranslator translator_;
};

}  // namespace

std::unique_ptr<StandInRunner> OpenStandIn(bridge::Dialect dialect, const std::string& locator) {
  return std::make_unique<BridgeOnEngine>(dialect, locator);
}

}  // namespace bench
