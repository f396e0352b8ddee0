/*
 * Runs a private PostgreSQL server through its own command line tools. Get calls Start once and
 * keeps the outcome for the whole process. Start finds the programs, makes a directory, creates
 * the data files with initdb and launches the server with pg_ctl, leaving in the members what the
 * destructor needs to stop the server and delete the directory.
 */
#include "pg_test_cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace platform::dbserver::bridge::testing {
namespace {

// Returns the command's output without trailing line ends. Empty stands for a failed start as well
// as for no output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string FindBindir() {
  namespace fs = std::filesystem;
  const std::string configured = Capture("pg_config --bindir 2>/dev/null");
  // pg_config can be installed without the server programs, so its answer counts only if initdb is
  // there.
  if (!configured.empty() && fs::exists(fs::path(configured) / "initdb")) return configured;
  std::string best;
  std::error_code ec;
  // With the error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && bin.string() > best) best = bin.string();
  }
  return best;
}

// Binding to port 0 lets the system choose a free port, which getsockname then reads; 0 is
// returned on failure. The socket is closed before the server starts, so another process can take
// the port in between.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}  // namespace

PgTestCluster* PgTestCluster::Get(std::string* why) {
  static std::unique_ptr<PgTestCluster> cluster;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failure is not retried: later calls get null and the stored
    // reason.
    tried = true;
    std::unique_ptr<PgTestCluster> candidate(new PgTestCluster());
    if (candidate->Start(&failure)) cluster = std::move(candidate);
  }
  if (!cluster && why != nullptr) *why = failure;
  return cluster.get();
}

bool PgTestCluster::Start(std::string* why) {
  bindir_ = FindBindir();
  if (bindir_.empty()) {
    *why = "no PostgreSQL server binaries (initdb) found";
    return false;
  }
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/bridge_pg_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *why = "cannot create a temporary directory";
    return false;
  }
  dir_ = pattern;
  // PostgreSQL refuses to run as root. The new directory is open to its owner alone, so it must
  // change hands first.
  if (geteuid() == 0) {
    const passwd* user = getpwnam("postgres");
    if (user == nullptr) {
      *why = "running as root and there is no 'postgres' user to run the server as";
      return false;
    }
    if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      *why = "cannot hand the temporary directory to the 'postgres' user";
      return false;
    }
    run_as_ = "setpriv --reuid=postgres --regid=postgres --clear-groups -- ";
  }
  // Locale options are left off because two sets are tried: where initdb refuses the ICU ones,
  // plain C.UTF-8 is used.
  const std::string initdb =
      run_as_ + bindir_ + "/initdb -D " + dir_ + "/data -A trust -U bridge -E UTF8 ";
  // An ICU default collation orders 'a' before 'B'; texts then sort by bytes only where
  // the translation says COLLATE "C".
  if (Run(initdb + "--locale-provider=icu --icu-locale=en-US --locale=C.UTF-8") != 0 &&
      Run(initdb + "--locale=C.UTF-8") != 0) {
    *why = "initdb failed in " + dir_;
    return false;
  }
  // Each attempt picks a new port, in case the last one was taken meanwhile.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    port_ = FreeLoopbackPort();
    const std::string options = "-p " + std::to_string(port_) + " -k " + dir_ +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=20";
    running_ = Run(run_as_ + bindir_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ +
                   "/log -w -t 60 -o '" + options + "' start") == 0;
  }
  if (!running_) *why = "pg_ctl could not start the server (log in " + dir_ + "/log)";
  return running_;
}

std::string PgTestCluster::ConnectionString(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=bridge dbname=" + database;
}

PgTestCluster::~PgTestCluster() {
  // An immediate stop skips the final checkpoint, as the data is deleted next; -w waits until the
  // server has ended.
  if (running_) Run(run_as_ + bindir_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

}  // namespace platform::dbserver::bridge::testing
