/*
 * Runs a private PostgreSQL cluster as a child process and hands out connection strings to it. The
 * constructor finds the programs, chooses the user to run as, makes a temporary directory, runs
 * initdb to completion there and then starts the server. Starting means picking a port, spawning
 * the process and polling its pid file until it reports ready, fails or runs out of time. The
 * directory holds the data, the logs and the Unix socket, so it must outlive the server process,
 * and the destructor stops the one before removing the other.
 */
#include "tests/dbserver/engine/support/pg_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::testing {
namespace fs = std::filesystem;
namespace {

using base::Exception;

constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(30);
constexpr int kPortAttempts = 5;

// With the error_code overload, a path that cannot be examined counts as not having the programs
// instead of throwing.
bool HasPrograms(const fs::path& bin) {
  std::error_code ec;
  return fs::exists(bin / "initdb", ec) && fs::exists(bin / "postgres", ec);
}

fs::path FindBinDirectory() {
  if (FILE* p = popen("pg_config --bindir 2>/dev/null", "r")) {
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    std::string dir = read ? line : "";
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
    if (!dir.empty() && HasPrograms(dir)) return dir;
  }
  // pg_config may belong to the client package only; the server lives by major version.
  std::vector<std::pair<int, fs::path>> found;
  std::error_code ec;
  // If the directory does not exist, ec is set and the loop runs zero times, which leads to the
  // exception below.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    // The version is kept as a number so that 16 ranks above 9; compared as text, 9 would win.
    if (HasPrograms(bin)) found.emplace_back(std::atoi(entry.path().filename().c_str()), bin);
  }
  if (found.empty()) {
    throw Exception(
        "PostgreSQL server programs (initdb, postgres) not found: neither `pg_config --bindir` "
        "nor /usr/lib/postgresql/*/bin has them; scripts/install-deps.sh installs them");
  }
  return std::max_element(found.begin(), found.end())->second;
}

// The port in addr is left at 0, which makes the kernel choose a free one, and getsockname reads
// it back. The socket is closed before the server starts, so the port is only probably still free;
// StartServer retries for that reason.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw Exception("Cannot open a socket to find a free port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  if (port == 0) throw Exception("Cannot find a free loopback port");
  return port;
}

std::string Tail(const fs::path& log) {
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

struct Identity {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Starts a program with its output in `log`, as `who`, dying with its parent.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log, const Identity& who) {
  // The array is built before the fork because allocating memory in the child is not
  // async-signal-safe. Its pointers refer to the strings in args.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Close-on-exec applies to these descriptors but not to the copies dup2 makes, so the program
  // keeps only 0, 1 and 2. Append mode keeps the output of earlier start attempts in the same log.
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || null_in < 0) throw Exception("Cannot open " + log.string());
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (who.drop && (setgroups(1, &who.gid) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)) {
      _exit(126);
    }
    // After the identity change, which would clear it.
    prctl(PR_SET_PDEATHSIG, SIGQUIT);
    // If the parent died before prctl took effect, no signal would ever come; a changed parent pid
    // reveals that.
    if (getppid() != parent) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(null_in);
  if (pid < 0) throw Exception("Cannot start " + args[0]);
  return pid;
}

// Returns the exit code, or 128 plus the signal number: a child ended by SIGKILL (9) gives 137.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The status line of postmaster.pid says "ready" once connections are accepted.
bool ServerReady(const fs::path& data) {
  std::ifstream pid_file(data / "postmaster.pid");
  std::string line;
  // The status is the eighth line. While the file is missing or still shorter, the text left in
  // line does not start with "ready".
  for (int i = 0; i < 8 && std::getline(pid_file, line); ++i) {
  }
  return line.starts_with("ready");
}

std::string PercentEncode(std::string_view s) {
  std::string out;
  // Unsigned bytes keep isalnum within its valid range and make each escape exactly two digits, so
  // buf fits with its terminator. A space becomes %20.
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

fs::path MakeDirectory() {
  // A Unix socket path has room for about 100 characters.
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR of at most 59 characters, plus 16 for the directory name and 15 for a socket name
  // such as /.s.PGSQL.65535, makes 90.
  std::string base = tmp && *tmp && std::string_view(tmp).size() < 60 ? tmp : "/tmp";
  std::string pattern = base + "/grade-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw Exception("Cannot create a directory in " + base);
  return pattern;
}

}  // namespace

PgTestServer::PgTestServer() : bin_(FindBinDirectory()) {
  Identity who;
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (pw == nullptr) {
      throw Exception("Running as root, and there is no user \"postgres\" to run PostgreSQL as");
    }
    who = {true, pw->pw_uid, pw->pw_gid};
  }
  drop_privileges_ = who.drop;
  uid_ = who.uid;
  gid_ = who.gid;
  directory_ = MakeDirectory();
  // The destructor does not run for an object whose constructor throws, so the directory has to be
  // removed here.
  try {
    // mkdtemp creates the directory for its owner alone, here root, so the postgres user could not
    // enter it without this.
    if (drop_privileges_ && chown(directory_.c_str(), uid_, gid_) != 0) {
      throw Exception("Cannot hand " + directory_.string() + " to the user postgres");
    }
    const fs::path log = directory_ / "initdb.log";
    const pid_t pid = Spawn({(bin_ / "initdb").string(), "-D", (directory_ / "data").string(), "-U",
                             "postgres", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
                            log, who);
    if (WaitExit(pid) != 0) throw Exception("initdb failed:\n" + Tail(log));
    StartServer();
  } catch (...) {
    std::error_code ec;
    fs::remove_all(directory_, ec);
    throw;
  }
}

void PgTestServer::StartServer() {
  const Identity who{drop_privileges_, uid_, gid_};
  const fs::path log = directory_ / "server.log";
  for (int attempt = 1;; ++attempt) {
    port_ = FreeLoopbackPort();
    server_pid_ =
        Spawn({(bin_ / "postgres").string(), "-D", (directory_ / "data").string(), "-k",
               directory_.string(), "-p", std::to_string(port_), "-c", "listen_addresses=127.0.0.1",
               "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"},
              log, who);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
      if (ServerReady(directory_ / "data")) return;
      int status = 0;
      if (waitpid(server_pid_, &status, WNOHANG) == server_pid_) {
        server_pid_ = -1;
        // Another process may have taken the port between the probe and the start.
        if (attempt < kPortAttempts && Tail(log).find("could not bind") != std::string::npos) {
          // Leaves only the polling loop; the outer loop then tries again with a new port.
          break;
        }
        throw Exception("The PostgreSQL test server did not start:\n" + Tail(log));
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(server_pid_, SIGKILL);
        // Reaps the killed process, so it is gone before the constructor's handler deletes its
        // directory.
        WaitExit(server_pid_);
        server_pid_ = -1;
        throw Exception("The PostgreSQL test server did not become ready:\n" + Tail(log));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

PgTestServer::~PgTestServer() {
  if (server_pid_ > 0) {
    kill(server_pid_, SIGINT);  // fast shutdown: sessions are ended, nothing is kept
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // waitpid returns 0 as long as the server is still running, and reaps it once it has ended.
    while (waitpid(server_pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(server_pid_, SIGKILL);
        waitpid(server_pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::error_code ec;
  fs::remove_all(directory_, ec);
}

PgTestServer& PgTestServer::Shared() {
  static std::unique_ptr<PgTestServer> server;
  // If the constructor throws, the pointer stays empty and the next call tries again.
  if (!server) server = std::make_unique<PgTestServer>();
  return *server;
}

// The authority part is empty because the host parameter carries the socket directory. The port is
// still needed, since it is part of the socket's file name.
std::string PgTestServer::Locator(std::string_view database) const {
  return "postgresql:///" + PercentEncode(database) +
         "?host=" + PercentEncode(directory_.string()) + "&port=" + std::to_string(port_) +
         "&user=postgres";
}

std::string PgTestServer::CreateDatabase() {
  // Process 4242 gets test_4242_1, then test_4242_2. Such names need no quoting in SQL.
  const std::string name =
      "test_" + std::to_string(getpid()) + "_" + std::to_string(++databases_created_);
  OpenSession(Locator())->ExecuteScript("CREATE DATABASE " + name);
  return Locator(name);
}

}  // namespace platform::dbserver::testing
