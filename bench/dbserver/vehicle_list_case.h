// The vehicle-list statement of the grid server (xssVeiculo) and one realistic call of it on
// a demo database: an order item of the first branch that a grid carries, on its delivery
// date, for a planner who picked a few carriers, among them the item's own.
#pragma once

#include <map>
#include <string>

#include "platform/base/variant.h"
#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/engine/engine.h"

namespace bench {

inline constexpr int kCarriersPicked = 5;

// The statement text of the dialect, as the server stores it.
// THROWS std::runtime_error when the text cannot be read.
std::string VehicleListText(platform::dbserver::bridge::Dialect dialect);

// The parameter values by name (without ':'): P_DTHRENTGRADE a date-time, the others text.
using NamedValues = std::map<std::string, platform::base::Variant>;

// THROWS std::runtime_error when the database holds no active grid item of branch 0001.
NamedValues PickVehicleListCall(platform::dbserver::Session& session);

}  // namespace bench
