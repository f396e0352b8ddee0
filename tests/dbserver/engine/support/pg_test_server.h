// A throwaway PostgreSQL server for tests: its own cluster in a new temporary directory,
// listening on a free loopback port (127.0.0.1) and on a Unix socket in that directory,
// with fsync off, trusting local connections of the superuser "postgres". Stopping it
// removes the directory.
//
// Use, from any test suite (link the library pg_test_server):
//
//   #include "tests/dbserver/engine/support/pg_test_server.h"
//   using platform::dbserver::testing::PgTestServer;
//   const std::string locator = PgTestServer::Shared().CreateDatabase();  // a fresh database
//   auto session = platform::dbserver::OpenSession(locator);
//
// Shared() starts one server per test process on first use and stops it when the process
// ends, also after failed tests. Should the process die without running its exit code (a
// crash, an abort), the server gets SIGQUIT from the kernel (parent-death signal) and
// stops at once; only its directory is then left behind.
//
// The programs are found at run time: `pg_config --bindir`, else the newest
// /usr/lib/postgresql/*/bin. initdb and postgres refuse to run as root, so under root they
// run as the system user "postgres" (which the Debian package creates); otherwise as the
// current user.
//
// A server belongs to the thread that started it: the parent-death signal follows that
// thread, so start it from the thread that runs the tests (the main thread).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform::dbserver::testing {

class PgTestServer {
 public:
  // Creates the cluster and starts the server; returns when it accepts connections.
  // THROWS base::Exception naming the cause (PostgreSQL not installed, no "postgres"
  // user under root, initdb or the server failed: with the tail of its log).
  PgTestServer();
  // Fast shutdown, then the directory goes. Never throws.
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // The server of this test process, started on first use.
  // THROWS as the constructor, on every call while the server cannot be started.
  static PgTestServer& Shared();

  // The engine locator of a database of this server (a libpq URI over the Unix socket).
  std::string Locator(std::string_view database = "postgres") const;

  // Creates an empty database with a name not used before in this process and returns its
  // locator. THROWS EngineError when the server refuses.
  std::string CreateDatabase();

  int Port() const { return port_; }
  const std::filesystem::path& Directory() const { return directory_; }

 private:
  void StartServer();

  std::filesystem::path bin_;
  std::filesystem::path directory_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool drop_privileges_ = false;
  int port_ = 0;
  pid_t server_pid_ = -1;
  int databases_created_ = 0;
};

}  // namespace platform::dbserver::testing
