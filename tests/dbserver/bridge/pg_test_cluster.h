// PgTestCluster: a throwaway PostgreSQL server for the bridge's tests, in a temporary
// directory on a free loopback port, removed when the test process ends. When the process
// runs as root the server runs as the "postgres" system user. Started on first use; one
// per process.
#pragma once

#include <string>

namespace platform::dbserver::bridge::testing {

class PgTestCluster {
 public:
  // The running cluster, or null when none can be started (`why` says why).
  static PgTestCluster* Get(std::string* why);

  // A libpq connection string for `database` as the cluster's superuser.
  std::string ConnectionString(const std::string& database) const;

  ~PgTestCluster();

 private:
  PgTestCluster() = default;
  bool Start(std::string* why);

  std::string bindir_;
  std::string dir_;
  std::string run_as_;  // command prefix that drops root, or empty
  int port_ = 0;
  bool running_ = false;
};

}  // namespace platform::dbserver::bridge::testing
