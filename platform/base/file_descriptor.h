// A POSIX file descriptor owned for one scope, and writing a whole buffer to one. Used where
// files must be written with fsync and rename (the settings store, the key file), which the
// standard streams cannot do.
#pragma once

#include <cerrno>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace platform::base {

// Closes the descriptor when the scope ends (releasing any flock with it). Not thread-safe.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now: 0, or the errno a close reports (a delayed write failure).
  int Close() {
    const int result = ::close(Release());
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes every byte, retrying after signals: 0, or the errno of the failed write.
inline int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace platform::base
