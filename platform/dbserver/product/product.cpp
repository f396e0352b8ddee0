/*
 * Maps products and engines to display names and to the bridge's own enums; each mapping tests one
 * value and treats the other as the rest.
 */
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

const char* ProductName(Product product) {
  return product == Product::kOracle ? "Oracle" : "SQL Server";
}

bridge::Dialect DialectOf(Product product) {
  return product == Product::kOracle ? bridge::Dialect::kOracle : bridge::Dialect::kMsSql;
}

bridge::Engine BridgeEngineOf(EngineKind engine) {
  return engine == EngineKind::kPostgreSql ? bridge::Engine::kPostgres : bridge::Engine::kSqlite;
}

}  // namespace platform::dbserver
