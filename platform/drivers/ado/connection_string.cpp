#include "platform/drivers/ado/connection_string.h"

#include <cctype>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/odbc/connection_string.h"

namespace platform::drivers::ado_provider {
namespace {

bool IsPassword(std::string_view keyword) { return odbc::IsPasswordKeyword(keyword); }

// Writes an attribute back, braced when its value would not survive otherwise.
std::string Attribute(const odbc::ConnectionAttribute& a) {
  const std::string& v = a.value;
  // The empty check guards front() and back(), which are undefined on an empty string.
  const bool brace = v.find_first_of(";{}=") != std::string::npos ||
                     (!v.empty() && (std::isspace(static_cast<unsigned char>(v.front())) ||
                                     std::isspace(static_cast<unsigned char>(v.back()))));
  if (!brace) return a.keyword + "=" + v;
  std::string out = a.keyword + "={";
  // A closing brace is doubled so that it does not end the value: a}b is written as {a}}b}.
  for (char c : v) out += c == '}' ? std::string("}}") : std::string(1, c);
  return out + "}";
}

}  // namespace

ParsedConnectionString ParseAdoConnectionString(std::string_view text) {
  std::vector<odbc::ConnectionAttribute> attributes;
  try {
    attributes = odbc::ParseConnectionString(text);
  } catch (const base::EDatabaseError& e) {
    // Rethrown as EADOError so that callers meet one error type, with its error records filled.
    throw EADOError("Invalid connection string: " + e.Message());
  }
  ParsedConnectionString out;
  const odbc::ConnectionAttribute* provider = nullptr;
  bool reaches_odbc = false;
  for (const auto& a : attributes) {
    if (base::SameText(a.keyword, "Provider")) {
      // The first Provider wins and later ones are ignored. The pointer stays valid because
      // attributes is not changed after parsing.
      if (provider == nullptr) provider = &a;
      continue;
    }
    if (base::SameText(a.keyword, "DSN") || base::SameText(a.keyword, "DRIVER") ||
        base::SameText(a.keyword, "FILEDSN")) {
      reaches_odbc = true;
    }
    // A repeated keyword overwrites the earlier value, so the last one counts here.
    if (base::SameText(a.keyword, "Data Source")) out.data_source = a.value;
    if (base::SameText(a.keyword, "User ID")) out.user = a.value;
    if (IsPassword(a.keyword)) out.password = a.value;
    if (!out.odbc.empty()) out.odbc += ';';
    out.odbc += Attribute(a);
  }
  const std::string name = provider != nullptr ? provider->value : std::string();
  if (base::SameText(name, kOracleProvider) || base::SameText(name, kMSSQLProvider)) {
    out.kind = base::SameText(name, kOracleProvider) ? ProviderKind::kOracleStandIn
                                                     : ProviderKind::kMSSQLStandIn;
    if (out.data_source.empty()) {
      throw EADOError("The connection string of provider " + name + " names no Data Source");
    }
    out.odbc.clear();
    return out;
  }
  // A DSN, DRIVER or FILEDSN is enough for ODBC, whatever other provider is named:
  // "Provider=X;DSN=sales" yields kOdbc with "DSN=sales".
  if (!reaches_odbc) {
    if (name.empty()) {
      throw EADOError("The connection string names no provider and no ODBC data source");
    }
    throw EADOError("Provider not found: " + name);
  }
  out.kind = ProviderKind::kOdbc;
  // For ODBC the credentials travel inside out.odbc, so the separate fields are emptied.
  out.data_source.clear();
  out.user.clear();
  out.password.clear();
  return out;
}

std::string BlankPassword(std::string_view text) {
  // The ODBC masking knows PWD and PASSWORD; the stand-ins use the same keywords.
  return odbc::MaskPassword(text, "");
}

}  // namespace platform::drivers::ado_provider
