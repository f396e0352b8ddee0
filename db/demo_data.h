// Demo data for the schema of schema.h, generated from a seed: the same seed and size give
// the same rows on every engine and machine (the generator draws from its own generator in
// a fixed order, never from the clock or an unordered container).
//
// What it makes, for the first branch ("0001") and a few others that receive transfers:
// municipalities, branches with their addresses and shipping parameters, operation types,
// customers with addresses, carriers with vehicles, orders (to customers, transfers to
// other branches, and a few of a type no list shows), grids with their items spread over
// vehicles and delivery dates, delivery orders and itineraries for part of the grids,
// shipments, and the grid counters. A few addresses lack the stop address type "T" or name
// an unknown municipality, so that the error list has entries.
#pragma once

#include <cstdint>

#include "platform/dbserver/engine/engine.h"

namespace db {

struct DemoSize {
  int branches = 2;
  int municipalities = 4;
  int carriers = 2;
  int vehicles = 4;  // at most 9999: vehicle codes are four digits
  int customers = 3;
  int orders = 4;  // of the first branch
  int max_items_per_order = 2;
  int grids = 2;
  int delivery_days = 2;
  int shipments = 2;

  // A handful of rows in every table: for tests.
  static DemoSize Tiny() { return {}; }
  // A large branch: 3,000 vehicles, 100,000 orders, about 300,000 grid items.
  static DemoSize LargeBranch() { return {5, 200, 40, 3000, 20000, 100000, 3, 2000, 20, 5000}; }
};

// Fills the (empty) tables of the schema, in one transaction: on failure nothing is
// written. Then gathers the planners' statistics (ANALYZE; on PostgreSQL VACUUM ANALYZE). REQUIRES:
// CreateSchema ran on the database; no transaction open. THROWS EngineError when the engine refuses
// a row (tables not empty, for instance).
void FillDemoData(platform::dbserver::Session& session, const DemoSize& size, std::uint64_t seed);

}  // namespace db
