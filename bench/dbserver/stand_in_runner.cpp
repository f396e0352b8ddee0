/*
 * Runs product dialect text through a product session that is opened once and kept for all runs.
 * The same object can also show the engine text and parameter order for a product text, which the
 * benchmark feeds to the direct runner so that both sides execute the same statement. The locator
 * decides the engine, the dialect decides the product.
 */
#include "bench/dbserver/stand_in_runner.h"

#include "platform/dbserver/bridge/statement_translator.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product_session.h"
#include "platform/dbserver/product/translator_cache.h"

namespace bench {
namespace {

using platform::dbserver::EngineKind;
namespace bridge = platform::dbserver::bridge;
namespace dbserver = platform::dbserver;

// A product session, as a driver holds one: the statement's text and its named values in,
// the product's rows out.
class ProductStandIn : public StandInRunner {
 public:
  // A locator that is not SQLite's is taken as PostgreSQL, and a dialect other than Oracle as SQL
  // Server. The user is set for SQLite only.
  ProductStandIn(bridge::Dialect dialect, const std::string& locator)
      : dialect_(dialect),
        locator_(locator),
        engine_(dbserver::LocatorEngine(locator) == EngineKind::kSqlite
                    ? bridge::Engine::kSqlite
                    : bridge::Engine::kPostgres) {
    dbserver::ConnectOptions options;
    options.product = dialect == bridge::Dialect::kOracle ? dbserver::Product::kOracle
                                                          : dbserver::Product::kMsSql;
    options.locator = locator;
    if (engine_ == bridge::Engine::kSqlite) options.user = "GRADE";
    options.program = "vehicle_list_bench";
    session_ = dbserver::ConnectProduct(options);
  }

  EngineText Translated(const std::string& text) override {
    // The translation the session makes of the text, from the same view of the schema.
    const auto engine = dbserver::OpenSession(locator_);
    // Uses an engine session of its own, closed on return, so the product session is not involved.
    const auto t = dbserver::TranslatorFor(*engine)->Translate(dialect_, engine_, text);
    return {t->text, t->parameter_names};
  }

  std::size_t Run(const std::string& text, const NamedValues& values) override {
    // The map yields its values in name order, not placeholder order, so each travels with its
    // name. The benchmark times this copying as part of the run.
    dbserver::NamedValues named;
    for (const auto& [name, value] : values) named.push_back({name, value});
    return session_->Execute(text, named).rows.size();
  }

 private:
  bridge::Dialect dialect_;
  std::string locator_;
  bridge::Engine engine_;
  std::unique_ptr<dbserver::ProductSession> session_;
};

}  // namespace

std::unique_ptr<StandInRunner> OpenStandIn(bridge::Dialect dialect, const std::string& locator) {
  return std::make_unique<ProductStandIn>(dialect, locator);
}

}  // namespace bench
