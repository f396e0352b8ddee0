// EMSError: the database error of the SQL Server kind, with SQL Server's native number
// and message.
#pragma once

#include "platform/drivers/common/da_error.h"

namespace platform::drivers {

class EMSError : public EDAError {
 public:
  using EDAError::EDAError;
};

// The logon failures the SQL Server kind finds before it reaches a server.
inline constexpr int kMSServerNotFound = 17;
inline constexpr const char* kMSServerNotFoundMessage =
    "SQL Server does not exist or access denied.";
inline constexpr int kMSBadConnectString = 0;

}  // namespace platform::drivers
