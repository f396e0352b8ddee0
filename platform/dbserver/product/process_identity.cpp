/*
 * Gathers the facts that identify a process from the C library and /proc. ThisProcess keeps them
 * in a static copy under a mutex and reads them again when the pid no longer matches, while
 * ProcessStartTime reads /proc afresh on each call and also serves other pids.
 */
#include "platform/dbserver/product/process_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

namespace platform::dbserver {
namespace {

// Gives an empty text when the file cannot be opened.
std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// readlink writes no terminating zero, so the length it returns sets the end of the text; failure
// gives an empty text.
std::string ReadLink(const char* path) {
  std::array<char, 256> buffer{};
  const ssize_t n = readlink(path, buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string HostName() {
  std::array<char, 256> buffer{};
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return "localhost";
  return buffer.data();
}

std::string UserName() {
  const uid_t uid = geteuid();
  std::array<char, 1024> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  // Reached when the user has no entry, or when the lookup fails, as for an entry too large for
  // the buffer.
  return std::to_string(uid);
}

ProcessFacts ReadThisProcess() {
  ProcessFacts facts;
  facts.machine = HostName();
  facts.os_user = UserName();
  facts.program = ReadFirstLine("/proc/self/comm");
  facts.pid = getpid();
  facts.boot_id = ReadFirstLine("/proc/sys/kernel/random/boot_id");
  facts.pid_namespace = ReadLink("/proc/self/ns/pid");
  facts.start_time = ProcessStartTime(facts.pid).value_or("");
  return facts;
}

}  // namespace

ProcessFacts ThisProcess() {
  // Read again in a child made by fork(), which would otherwise go by its parent's pid.
  static std::mutex mutex;
  // The pid starts as 0, which no calling process has, so the first call reads the facts.
  static ProcessFacts facts;
  std::lock_guard lock(mutex);
  if (facts.pid != getpid()) facts = ReadThisProcess();
  return facts;
}

std::optional<std::string> ProcessStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold blanks and parentheses; the fields after its last ')'
  // are plain: state is field 3, the start time field 22.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The first word after the name is field 3, so twenty reads end on field 22: in "7 (a) b) S 1
  // ..." the first read gives "S".
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return std::nullopt;
  }
  return field;
}

}  // namespace platform::dbserver
