// The two database products the stand-ins play, and what the layers of a stand-in share
// about them.
#pragma once

#include <cstdint>

#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver {

enum class Product : std::uint8_t { kOracle, kMsSql };

// Tables of the stand-ins themselves (session records, counters of their own) begin with
// this; the products' catalogs leave them out.
inline constexpr const char* kInternalTablePrefix = "DBSERVER_";

// "Oracle" / "SQL Server", for messages.
const char* ProductName(Product product);

bridge::Dialect DialectOf(Product product);
bridge::Engine BridgeEngineOf(EngineKind engine);

}  // namespace platform::dbserver
