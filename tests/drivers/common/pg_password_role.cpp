/*
 * Adds a password-only login role to the shared PostgreSQL test server and makes the server
 * enforce it. An administrative session creates the role, rebuilds the host-based rules in a
 * temporary table, writes them over the server's own file and asks for a reload. Login attempts
 * with a wrong password then show when the new rules are in force.
 */
#include "tests/drivers/common/pg_password_role.h"

#include "platform/base/errors.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/engine/engine_error.h"
#include "tests/dbserver/engine/support/pg_test_server.h"

namespace platform::drivers::testing {

namespace {

// While the old trusting rules still apply, the wrong password is accepted and the session opens,
// which answers false.
bool PasswordRefused(const std::string& locator) {
  try {
    dbserver::OpenSession(locator, dbserver::Login{kPasswordRole, "errada"});
    return false;
  } catch (const base::Exception&) {
    return true;
  }
}

}  // namespace

void EnsurePasswordRole() {
  // Later calls in the process return at once; a second CREATE ROLE would fail because the role
  // exists.
  static bool done = false;
  if (done) return;
  auto& server = dbserver::testing::PgTestServer::Shared();
  const std::string locator = server.Locator();
  auto admin = dbserver::OpenSession(locator);
  admin->ExecuteScript(std::string("CREATE ROLE ") + kPasswordRole + " LOGIN PASSWORD '" +
                       kPasswordRolePassword + "'");
  // The server writes its own rules file: the lines for the role first, then the old ones.
  admin->ExecuteScript(
      "CREATE TEMP TABLE hba_lines (n serial, line text);"
      "INSERT INTO hba_lines (line) VALUES "
      "('local all " + std::string(kPasswordRole) + " scram-sha-256'),"
      "('host all " + std::string(kPasswordRole) + " 127.0.0.1/32 scram-sha-256');"
      "INSERT INTO hba_lines (line) SELECT l FROM regexp_split_to_table("
      "pg_read_file(current_setting('hba_file')), E'\\n') AS l "
      "WHERE l !~ '^\\s*(#|$)';");
  const std::string file =
      admin->Execute("SELECT current_setting('hba_file')").rows.at(0).at(0).AsString();
  // PostgreSQL uses the first rule that matches, so ORDER BY n must keep the role's lines on top.
  // The csv format with control characters as quote and delimiter writes rule lines unchanged:
  // text format would double backslashes, and default csv would quote lines holding commas or
  // double quotes.
  admin->ExecuteScript("COPY (SELECT line FROM hba_lines ORDER BY n) TO '" + file +
                       "' WITH (FORMAT csv, QUOTE E'\\x01', DELIMITER E'\\x02');"
                       "SELECT pg_reload_conf();");
  // The server applies its rules a moment after the reload: wait for the refusal.
  for (int attempt = 0; attempt < 1000 && !PasswordRefused(locator); ++attempt) {
  }
  done = true;
}

}  // namespace platform::drivers::testing
