/*
 * Turns SQL Server style connect data into what the common connection class needs: a locator, a
 * check before connecting, a trace text and the error type to throw. SetConnectString parses the
 * text into the server, database, user and password properties and only records a malformed part;
 * CheckConnectData raises that record later. The locator is computed from the current properties,
 * whether they were set singly or by a connect string.
 */
#include "platform/drivers/ms/ms_connection.h"
#include "platform/component/class_builder.h"

#include <filesystem>

#include "platform/drivers/common/connect_text.h"

namespace platform::drivers {

namespace {

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// Changes only the ASCII letters a to z, so key comparison does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool IsPostgresUri(const std::string& s) {
  const std::string u = Upper(s.substr(0, 13));
  return u.rfind("POSTGRESQL://", 0) == 0 || u.rfind("POSTGRES://", 0) == 0;
}

}  // namespace

TMSConnection::TMSConnection()
    : TCustomDAConnection(dbserver::Product::kMsSql, std::make_unique<TDAConnectionOptions>()) {}

// Properties whose keys are absent keep their values. Parts are applied from left to right, so a
// repeated key takes its last value, and parts ahead of a malformed one have already taken effect
// when parsing stops.
void TMSConnection::SetConnectString(std::string_view text) {
  connect_string_ = std::string(text);
  connect_string_error_.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string part = Trim(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    // Blank parts are skipped, so a trailing or doubled semicolon is accepted.
    if (part.empty()) continue;
    // Splitting at the first equals sign lets a value contain more of them: "Database=a=b" sets
    // the database to "a=b".
    const std::size_t equals = part.find('=');
    if (equals == std::string::npos) {
      connect_string_error_ = "Invalid connection string attribute: '" + part + "'";
      return;
    }
    const std::string key = Upper(Trim(part.substr(0, equals)));
    std::string value = Trim(part.substr(equals + 1));
    if (key == "DATA SOURCE" || key == "SERVER") {
      SetServer(std::move(value));
    } else if (key == "INITIAL CATALOG" || key == "DATABASE") {
      database_ = std::move(value);
    } else if (key == "USER ID" || key == "UID") {
      SetUsername(std::move(value));
    } else if (key == "PASSWORD" || key == "PWD") {
      SetPassword(std::move(value));
    }
  }
}

std::string TMSConnection::LocatorOf(const std::string& server, const std::string& database) {
  if (database.empty()) return server;
  if (IsPostgresUri(server)) {
    // The URI's own database (and anything after it) gives way to the catalogue.
    const std::size_t authority = server.find("://") + 3;
    // The search starts behind "://" so that the scheme's own slashes are not taken for the path.
    // With catalogue "sales", an ending "host/old?x=1" becomes "host/sales?x=1". If neither "/"
    // nor "?" follows, path is npos and substr keeps the whole server text.
    const std::size_t path = server.find_first_of("/?", authority);
    std::string query;
    if (path != std::string::npos) {
      const std::size_t q = server.find('?', path);
      if (q != std::string::npos) query = server.substr(q);
    }
    return server.substr(0, path) + "/" + database + query;
  }
  return (std::filesystem::path(server) / (database + ".db")).string();
}

void TMSConnection::CheckConnectData() {
  // The parse error is raised first; otherwise a text that failed before naming its server would
  // be reported as a missing server.
  if (!connect_string_error_.empty()) Fail(kMSBadConnectString, connect_string_error_, this);
  if (Server().empty()) Fail(kMSServerNotFound, kMSServerNotFoundMessage, this);
}

// The password property is left out altogether, and one embedded in a server URI is blanked.
std::string TMSConnection::TraceConnectText() const {
  return "Data Source=" + BlankUriPassword(Server()) + ";Initial Catalog=" + database_ +
         ";User ID=" + Username();
}

void TMSConnection::Raise(int error_code, std::string message,
                          component::TComponent* who) const {
  throw EMSError(error_code, std::move(message), who);
}

const component::TClassInfo& TMSConnection::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMSConnection, TCustomDAConnection>(
      "TMSConnection", [](component::ClassBuilder<TMSConnection>& c) {
        c.String("Database", [](TMSConnection& o) { return o.Database(); },
                 [](TMSConnection& o, const std::string& v) { o.SetDatabase(v); });
      });
  return info;
}

}  // namespace platform::drivers
