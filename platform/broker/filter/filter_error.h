// The failure of a filter text that cannot be compiled.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/errors.h"

namespace platform::broker {

// A malformed filter, an unknown field or function, or operands of the wrong kind. The
// message says what is wrong and names the offset (0-based, in bytes of the filter text)
// where the fault was found; Offset() gives the same number. Derived from EDatabaseError
// because the dataset reports it as one of its own failures.
class EFilterError : public base::EDatabaseError {
 public:
  EFilterError(std::size_t offset, const std::string& what)
      : base::EDatabaseError("Filter expression error at offset " + std::to_string(offset) + ": " +
                             what),
        offset_(offset) {}
  std::size_t Offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

}  // namespace platform::broker
