// Type information of IAppServer, the data-broker interface through which a client reaches
// the dataset providers of a remote data module: apply a delta, fetch records, a
// provider-specific request, the provider names, a provider's parameters, a row request,
// and running a provider's command. Interfaces of remote data modules derive from it, so
// its seven methods come first in their function tables.
//
// Dispatch numbers: 20000000 to 20000006, in function-table order, far above the small
// numbers that derived interfaces give their own methods (1, 2, ...), so the two never
// collide. The interface identifier is this system's own fixed GUID.
#pragma once

#include "platform/com/type_info.h"

namespace platform::com {

extern const InterfaceInfo kIAppServerInfo;

}  // namespace platform::com
