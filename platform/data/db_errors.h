// Failure kinds of the dataset framework beyond those of platform/base/errors.h.
#pragma once

#include <string>

#include "platform/base/errors.h"

namespace platform::data {

// The silent failure: an operation given up on purpose (an error handler answered
// daAbort). Callers that report failures to a user pass over it.
class EAbort : public base::Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// THROWS base::EDatabaseError with message.
[[noreturn]] void DatabaseError(const std::string& message);

}  // namespace platform::data
