/*
 * Turns one product value into the matching set of driver objects, so that a test can be written
 * once against the shared base classes and run over either family. Each choice goes through Ora():
 * Oracle takes the TOra classes, and any other product falls to the TMS ones. The query, SQL and
 * stored procedure factories cast the connection they receive to their own family's class, so it
 * should come from NewConnection() of the same product. The remaining methods answer with the
 * text, number or setting in which the two families differ.
 */
#include "tests/drivers/common/native_family.h"

#include "platform/drivers/ms/ms_query.h"
#include "platform/drivers/ms/ms_sql_monitor.h"
#include "platform/drivers/ora/ora_query.h"
#include "platform/drivers/ora/ora_sql_monitor.h"

namespace platform::drivers::testing {

namespace {

bool Ora(dbserver::Product p) { return p == dbserver::Product::kOracle; }

}  // namespace

std::unique_ptr<TCustomDAConnection> NativeFamily::NewConnection() const {
  if (Ora(product)) return std::make_unique<TOraSession>();
  return std::make_unique<TMSConnection>();
}

std::unique_ptr<TCustomDADataSet> NativeFamily::NewQuery(TCustomDAConnection& c) const {
  if (Ora(product)) {
    auto q = std::make_unique<TOraQuery>();
    // The cast is to a reference, so a connection of the other family throws std::bad_cast here
    // instead of being attached. The other factories rely on the same check.
    q->SetSession(&dynamic_cast<TOraSession&>(c));
    return q;
  }
  auto q = std::make_unique<TMSQuery>();
  q->SetConnection(&dynamic_cast<TMSConnection&>(c));
  return q;
}

std::unique_ptr<TCustomDASQL> NativeFamily::NewSQL(TCustomDAConnection& c) const {
  if (Ora(product)) {
    auto q = std::make_unique<TOraSQL>();
    q->SetSession(&dynamic_cast<TOraSession&>(c));
    return q;
  }
  auto q = std::make_unique<TMSSQL>();
  q->SetConnection(&dynamic_cast<TMSConnection&>(c));
  return q;
}

std::unique_ptr<TCustomDAStoredProc> NativeFamily::NewStoredProc(TCustomDAConnection& c) const {
  if (Ora(product)) {
    auto q = std::make_unique<TOraStoredProc>();
    q->SetSession(&dynamic_cast<TOraSession&>(c));
    return q;
  }
  auto q = std::make_unique<TMSStoredProc>();
  q->SetConnection(&dynamic_cast<TMSConnection&>(c));
  return q;
}

std::unique_ptr<TCustomDASQLMonitor> NativeFamily::NewMonitor() const {
  if (Ora(product)) return std::make_unique<TOraSQLMonitor>();
  return std::make_unique<TMSSQLMonitor>();
}

void NativeFamily::SetConnectData(TCustomDAConnection& c, const std::string& locator,
                                  const std::string& user, const std::string& password) const {
  if (Ora(product)) {
    // For user u, password p and locator /srv/x this gives "u/p@/srv/x".
    c.SetConnectString(user + "/" + password + "@" + locator);
  } else {
    c.SetServer(locator);
    c.SetUsername(user);
    c.SetPassword(password);
  }
}

int NativeFamily::NoServerErrorCode() const {
  return Ora(product) ? kOraUnresolvedServer : kMSServerNotFound;
}

std::string NativeFamily::SessionNumberQuery() const {
  // Both statements name their single column NR, so a test can read it the same way in either
  // family.
  return Ora(product) ? "SELECT USERENV('SESSIONID') AS NR FROM DUAL" : "SELECT @@SPID AS NR";
}

int NativeFamily::DuplicateKeyErrorCode() const { return Ora(product) ? 1 : 2627; }

std::string NativeFamily::ProcedureParameterName(const std::string& name) const {
  // A parameter id stays "id" for Oracle and becomes "@id" for SQL Server.
  return Ora(product) ? name : "@" + name;
}

void NativeFamily::SetEnableIntegers(TCustomDAConnection& c, bool value) const {
  // Only Oracle sessions have this option: ask HasEnableIntegers() first, because the cast throws
  // std::bad_cast for a TMSConnection.
  dynamic_cast<TOraSession&>(c).Options().EnableIntegers = value;
}

std::string NativeFamily::ConnectionClassName() const {
  return Ora(product) ? "TOraSession" : "TMSConnection";
}

std::string NativeFamily::QueryClassName() const {
  return Ora(product) ? "TOraQuery" : "TMSQuery";
}

bool NativeFamily::IsFamilyError(const std::exception& e) const {
  // Casting the address gives null on a mismatch, where a reference cast would throw, so a foreign
  // exception simply answers false.
  if (Ora(product)) return dynamic_cast<const EOraError*>(&e) != nullptr;
  return dynamic_cast<const EMSError*>(&e) != nullptr;
}

}  // namespace platform::drivers::testing
