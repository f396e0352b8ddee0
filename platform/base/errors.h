// Failure kinds of the server. Every failure is an exception carrying a message text
// (Windows-1252, as all text inside the server); the classes below are the kinds that
// callers tell apart. Modules derive their own kinds from the nearest class here.
#pragma once

#include <exception>
#include <string>

namespace platform::base {

// Root of every failure the server raises on purpose.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A value that cannot be read as the kind asked for (text to number, text to date).
class EConvertError : public Exception {
  using Exception::Exception;
};

// A variant that cannot be converted to the kind asked for.
class EVariantError : public Exception {
  using Exception::Exception;
};

// Arithmetic failures (overflow, division by zero, out-of-range rounding).
class EMathError : public Exception {
  using Exception::Exception;
};

// An index or key outside a list.
class EListError : public Exception {
  using Exception::Exception;
};

// Failures of the dataset framework and the layers above it that carry no native number.
class EDatabaseError : public Exception {
  using Exception::Exception;
};

// A failure reported by a database: the product's native error number and its own message.
// Drivers raise it (or a class derived from it); it passes through the data-access layer
// unchanged.
class ENativeDatabaseError : public EDatabaseError {
 public:
  ENativeDatabaseError(int error_code, std::string message)
      : EDatabaseError(std::move(message)), error_code_(error_code) {}
  int ErrorCode() const noexcept { return error_code_; }

 private:
  int error_code_;
};

// A data packet or delta that cannot be read or built.
class EDataPacketError : public Exception {
  using Exception::Exception;
};

}  // namespace platform::base
