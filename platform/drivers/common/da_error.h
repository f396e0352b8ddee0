// EDAError: a database error raised by a native driver family. It carries the product's
// native number and message, as every database error does, and names the driver object
// that failed (a connection, query, command or stored procedure), so that a trace can
// show which statement it was. It is also an object, because the SQL monitor reports it
// as the sender of an error notification.
#pragma once

#include <string>

#include "platform/base/errors.h"
#include "platform/component/component.h"

namespace platform::drivers {

class EDAError : public base::ENativeDatabaseError, public component::TObject {
 public:
  // component: the driver object that failed, or nullptr; not owned, and only valid while
  // that object lives.
  EDAError(int error_code, std::string message, component::TComponent* component)
      : base::ENativeDatabaseError(error_code, std::move(message)), component_(component) {}

  component::TComponent* Component() const noexcept { return component_; }

 private:
  component::TComponent* component_;
};

}  // namespace platform::drivers
