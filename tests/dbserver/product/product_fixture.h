// The stand-ins' test fixture: every test runs over each product on each engine, on a
// fresh database holding a small schema named by the system's convention (PK_ and the
// table, FK_ for foreign keys, CK_ for checks), and connects as the user "grade".
// Where products or engines differ, tests ask the case (capability questions), not its
// name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product_session.h"

namespace platform::dbserver::testing {

struct ProductCase {
  Product product;
  EngineKind engine;

  // Oracle takes an empty text for null; SQL Server keeps it as a value.
  bool EmptyTextIsNull() const { return product == Product::kOracle; }
  // Oracle names everything with its owner; SQL Server names the database instead.
  bool NamesTheOwner() const { return product == Product::kOracle; }
  // Another session's numbers are free once the engine has seen it end: PostgreSQL sees a
  // connection end a moment after its process, SQLite at once.
  bool NoticesEndedSessionsLater() const { return engine == EngineKind::kPostgreSql; }
};

std::string CaseName(const ::testing::TestParamInfo<ProductCase>& info);
void PrintTo(const ProductCase& c, std::ostream* os);
std::vector<ProductCase> AllCases();

inline constexpr const char* kUser = "grade";

// A fresh database per test; engine_ is a plain engine session on it, as the same user.
class ProductTest : public ::testing::TestWithParam<ProductCase> {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<ProductSession> Connect(const ProcedureTable* procedures = nullptr) const;
  const std::string& Locator() const { return locator_; }
  // The name the product gives the owner (Oracle) and the database (SQL Server).
  std::string ExpectedOwner() const { return "GRADE"; }
  std::string ExpectedDatabase() const;
  // The fixture's rows: vehicles V1 (AAA1111) and V2, grid 0001/G1 with an item of V1,
  // client C1 (NRINSJURCLIE 123).
  void Seed() const;
  std::int64_t Count(const std::string& engine_sql) const;

  ProductCase case_{};
  std::string locator_;
  std::filesystem::path directory_;
  std::unique_ptr<Session> engine_;
};

}  // namespace platform::dbserver::testing
