// Failure kinds of the component model.
#pragma once

#include <string>

#include "platform/base/errors.h"

namespace platform::component {

// Misuse of a component or a class: an invalid or duplicate component name, a component
// that is not owned where it is removed, an unknown class, a reference of the wrong class.
class EComponentError : public base::Exception {
  using Exception::Exception;
};

// A description that cannot be read. The message names the source, the line and the column
// (both counted from 1; the column counts characters) and what is wrong there.
class EReadError : public base::Exception {
 public:
  EReadError(const std::string& source, int line, int column, const std::string& reason)
      : Exception(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                  reason),
        line_(line),
        column_(column),
        reason_(reason) {}
  int Line() const noexcept { return line_; }
  int Column() const noexcept { return column_; }
  // The message without the position.
  const std::string& Reason() const noexcept { return reason_; }

 private:
  int line_;
  int column_;
  std::string reason_;
};

// An embedded resource that is missing or registered twice with different contents.
class EResourceError : public base::Exception {
  using Exception::Exception;
};

}  // namespace platform::component
