/*
 * Turns a path into a Store and a changed Store back into a file. A read passes through
 * ReadFileBytes, ParseRegistryFile and MergeDocument, starting from an empty Store. An update
 * locks, reads, runs the callback, formats and replaces; its lock descriptor lives until the
 * function returns, so the read and the rename fall under one lock. WriteWholeFile shares the
 * replacement step but takes no lock and does not look at the old content.
 */
#include "platform/registry/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/file_descriptor.h"
#include "platform/base/text.h"
#include "platform/registry/registry_text.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using base::FileDescriptor;
using base::WriteAll;

std::string DisplayName(const fs::path& file) { return base::Utf8ToAnsi(file.string()); }

std::string SystemError(int error) { return std::strerror(error); }

// The file a write must replace: the target of a symbolic link, so that the link stays.
fs::path ResolveTarget(const fs::path& file) {
  std::error_code error;
  if (fs::is_symlink(file, error)) {
    fs::path target = fs::canonical(file, error);
    if (!error) return target;
  }
  return file;
}

[[noreturn]] void ThrowWriteError(const fs::path& file, const std::string& what, int error) {
  throw EStoreWriteError(DisplayName(file) + ": " + what + " (" + SystemError(error) +
                         "); the file is unchanged");
}

void ReplaceRegularFile(const fs::path& file, std::string_view bytes) {
  // The process id keeps processes apart and the counter keeps threads apart: "s.reg.tmp.1234.0",
  // then "s.reg.tmp.1234.1". O_EXCL refuses a name left behind by an earlier process with the same
  // id, and the loop moves on to the next number.
  static std::atomic<unsigned> temp_counter{0};
  // A bare file name has an empty parent path, which open() would reject below.
  const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
  struct stat old_status {};
  const bool replaces = ::stat(file.c_str(), &old_status) == 0;

  fs::path temp;
  int fd = -1;
  do {
    temp = file;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temp_counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) ThrowWriteError(file, "cannot create a temporary file beside it", errno);
  FileDescriptor temp_fd(fd);

  // Takes the error number as an argument because Close and unlink can overwrite errno before the
  // message is built.
  auto fail = [&](const std::string& what, int error) {
    if (temp_fd.Get() >= 0) temp_fd.Close();
    ::unlink(temp.c_str());
    ThrowWriteError(file, what, error);
  };
  if (int error = WriteAll(fd, bytes)) fail("cannot write the new content", error);
  if (::fsync(fd) != 0) fail("cannot flush the new content to disk", errno);
  // Ownership goes first because changing it can clear the set-user-ID and set-group-ID bits,
  // which fchmod then restores. The mask drops the file type: 0100640 becomes 0640. Unlike the
  // mode given to open, this one is not reduced by the umask.
  if (replaces) {
    if (old_status.st_uid != ::geteuid() || old_status.st_gid != ::getegid()) {
      // Only a privileged process may give the file away; others keep what they have.
      [[maybe_unused]] const int ignored = ::fchown(fd, old_status.st_uid, old_status.st_gid);
    }
    if (::fchmod(fd, old_status.st_mode & 07777) != 0) fail("cannot keep its permissions", errno);
  }
  // Some file systems report a failed write only at close, so this result must be known before the
  // rename makes the content visible.
  if (int error = temp_fd.Close()) fail("cannot write the new content", error);
  if (::rename(temp.c_str(), file.c_str()) != 0) fail("cannot replace it", errno);

  // The rename is done: the new content is in place. Flushing the directory makes it
  // survive a crash; a file system that cannot flush a directory is no reason to fail.
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

}  // namespace

std::optional<std::string> ReadFileBytes(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ERegistryException(DisplayName(file) + ": cannot open (" + SystemError(errno) + ")");
  }
  FileDescriptor guard(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw ERegistryException(DisplayName(file) + ": cannot read (" + SystemError(errno) + ")");
  }
  // Opening a directory read-only succeeds, so it has to be recognised here.
  if (S_ISDIR(status.st_mode)) throw ERegistryException(DisplayName(file) + ": is a directory");
  const std::string too_large = DisplayName(file) + ": larger than " +
                                std::to_string(kMaxRegistryFileBytes >> 20) +
                                " MiB, which is too large for a settings file";
  // The size refuses a big regular file before any of it is read. A pipe has no meaningful size,
  // hence the second check in the loop, which lets at most one buffer of 64 KiB past the limit.
  if (static_cast<std::uint64_t>(status.st_size) > kMaxRegistryFileBytes) {
    throw ERegistryException(too_large);
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ERegistryException(DisplayName(file) + ": cannot read (" + SystemError(errno) + ")");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxRegistryFileBytes) throw ERegistryException(too_large);  // a pipe
  }
  return bytes;
}

Store ReadStoreFile(const fs::path& file) {
  Store store;
  const auto bytes = ReadFileBytes(file);
  if (!bytes) return store;
  const RegistryDocument document = ParseRegistryFile(*bytes, file.string());
  // Sections are merged in file order, so a key that appears twice becomes one, and a deletion
  // removes what earlier lines set. Trailing comments belong to no section and are copied
  // separately.
  MergeDocument(store, document);
  store.trailing_comments = document.trailing_comments;
  return store;
}

Store UpdateStoreFile(const fs::path& file, const std::function<bool(Store&)>& change) {
  // The lock name comes from the resolved path, so writers that reach the store through a link and
  // directly contend for the same lock.
  const fs::path target = ResolveTarget(file);
  fs::path lock_path = target;
  lock_path += ".lock";
  // Read-only is enough for flock, and lets a writer use a lock file another account made.
  FileDescriptor lock(::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  if (lock.Get() < 0) ThrowWriteError(target, "cannot open its lock file", errno);
  while (::flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) ThrowWriteError(target, "cannot lock its lock file", errno);
  }
  // Reading must follow locking: content read earlier could miss another writer's change, and the
  // rename would then undo it.
  Store store = ReadStoreFile(target);
  // A callback that returns false must leave the store unmodified, since the caller gets this
  // object as the file's content.
  if (!change(store)) return store;
  // A store read as UTF-16LE becomes UTF-8 with its first change.
  const std::string bytes = FormatRegistryFile(store, ExportEncoding::kUtf8);
  // Applies the reader's own limit, as a larger file could not be loaded again.
  if (bytes.size() > kMaxRegistryFileBytes) {
    throw EStoreWriteError(DisplayName(target) + ": the new content would be larger than " +
                           std::to_string(kMaxRegistryFileBytes >> 20) +
                           " MiB; the file is unchanged");
  }
  ReplaceRegularFile(target, bytes);
  return store;
}

void WriteWholeFile(const fs::path& file, std::string_view bytes) {
  const fs::path target = ResolveTarget(file);
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // Nothing to replace atomically: a stream gets the bytes as they come.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    int error = fd.Get() < 0 ? errno : WriteAll(fd.Get(), bytes);
    if (error == 0 && fd.Get() >= 0) error = fd.Close();
    if (error != 0) {
      throw EStoreWriteError(DisplayName(target) + ": cannot write (" + SystemError(error) + ")");
    }
    return;
  }
  ReplaceRegularFile(target, bytes);
}

}  // namespace platform::registry
