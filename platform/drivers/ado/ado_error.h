// What the ADO kind raises and reports. EADOError is an EDatabaseError without a native
// number: the ADO kind tells the layers above only the message. The provider's own detail
// (its native number, the ODBC SQLSTATE) stays in the TADOError records it carries, which
// are also what the connection's notifications hand to their handlers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform::drivers {

// One error record of the provider.
struct TADOError {
  std::string Description;  // the provider's message
  std::string SQLState;     // the ODBC SQLSTATE; empty for the stand-ins
  int NativeError = 0;      // the provider's number; 0 when it gave none
};

class EADOError : public base::EDatabaseError {
 public:
  explicit EADOError(std::string message, std::vector<TADOError> errors = {})
      : base::EDatabaseError(message), errors_(std::move(errors)) {
    if (errors_.empty()) errors_.push_back(TADOError{std::move(message), {}, 0});
  }
  // Never empty; the first record says what went wrong.
  const std::vector<TADOError>& Errors() const noexcept { return errors_; }

 private:
  std::vector<TADOError> errors_;
};

}  // namespace platform::drivers
