// What the counter procedures refuse: a counter name or quantity they cannot draw for, a
// counter that has run out, or a draw the database cannot carry out on its own. The
// message names the procedure and the cause; the product layer reports it as the
// product's user-defined procedure error.
#pragma once

#include "platform/base/errors.h"

namespace platform::dbserver::counters {

class ECounterError : public base::EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

}  // namespace platform::dbserver::counters
