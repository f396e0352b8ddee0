#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/drivers/odbc/backend.h"
#include "platform/drivers/odbc/connection_string.h"

namespace platform::drivers::odbc {

std::unique_ptr<Session> OpenSession(std::string_view connection_string) {
  // The driver manager reads a malformed string as best it can and then reports some other
  // fault, or none; it is checked here first.
  for (const ConnectionAttribute& a : ParseConnectionString(connection_string)) {
    if (base::SameText(a.keyword, "SAVEFILE")) {
      throw base::EDatabaseError(
          "The ODBC connection string asks for SAVEFILE, which would write it to a file with "
          "its password in the clear; it is not supported");
    }
  }
  return std::make_unique<OdbcSession>(connection_string);
}

}  // namespace platform::drivers::odbc
