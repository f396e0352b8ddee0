// The vehicle list through the database stand-in, as the server's driver runs a statement.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/dbserver/vehicle_list_case.h"
#include "platform/dbserver/bridge/dialect.h"

namespace bench {

// What the stand-in hands the engine for a product text.
struct EngineText {
  std::string text;
  std::vector<std::string> parameter_names;  // of placeholders 1, 2, ...
};

class StandInRunner {
 public:
  virtual ~StandInRunner() = default;
  virtual EngineText Translated(const std::string& text) = 0;
  // Runs the product text with named values; returns the number of rows.
  virtual std::size_t Run(const std::string& text, const NamedValues& values) = 0;
};

std::unique_ptr<StandInRunner> OpenStandIn(platform::dbserver::bridge::Dialect dialect,
                                           const std::string& locator);

}  // namespace bench
