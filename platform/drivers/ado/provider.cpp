#include "platform/drivers/ado/provider.h"

#include "platform/drivers/ado/connection_string.h"

namespace platform::drivers::ado_provider {

std::unique_ptr<Provider> OpenProvider(std::string_view connection_string) {
  ParsedConnectionString parsed = ParseAdoConnectionString(connection_string);
  switch (parsed.kind) {
    case ProviderKind::kOracleStandIn:
    case ProviderKind::kMSSQLStandIn:
      return OpenProductProvider(parsed.kind == ProviderKind::kOracleStandIn,
                                 std::move(parsed.data_source), std::move(parsed.user),
                                 std::move(parsed.password));
    case ProviderKind::kOdbc:
      break;
  }
  return OpenOdbcProvider(std::move(parsed.odbc));
}

}  // namespace platform::drivers::ado_provider
