// EOraError: the database error of the Oracle kind, with Oracle's native number and
// message ("ORA-nnnnn: ...").
#pragma once

#include "platform/drivers/common/da_error.h"

namespace platform::drivers {

class EOraError : public EDAError {
 public:
  using EDAError::EDAError;
};

// The logon failures the Oracle kind finds before it reaches a server.
inline constexpr int kOraUnresolvedServer = 12154;
inline constexpr const char* kOraUnresolvedServerMessage =
    "ORA-12154: TNS:could not resolve the connect identifier specified";

}  // namespace platform::drivers
