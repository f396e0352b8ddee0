// The form in which a session runs the bridge's SQLite text. The bridge prints ?1, ?2, ...
// and calls the session functions (bridge/session_functions.h) as application-defined
// functions; the engine interface binds $1, $2, ... and defines no functions. So:
//   - ?k becomes $k;
//   - each distinct session value (USERENV('SESSIONID'), SYSDATE, @@SPID, GETDATE())
//     becomes one more parameter, $n+1, $n+2, ..., which the session binds with the
//     statement's own values: one value for the whole statement, as the products give;
//   - the check of a single-row subquery (ora_too_many_rows(), mss_too_many_rows()) becomes
//     an expression that fails when SQLite evaluates it, which happens only when the
//     subquery found several rows, with a message holding kTooManyRowsMarker (SQLite quotes
//     a JSON path it cannot read in its message); the product's error is made from that.
// Quoted texts and names are copied as they are; the bridge prints no comments.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbserver/bridge/session_functions.h"

namespace platform::dbserver {

inline constexpr const char* kTooManyRowsMarker = "dbserver: more than one row";

struct SqliteText {
  std::string text;
  // The session value of $n+1, $n+2, ... in order (n: the statement's own parameters).
  std::vector<bridge::SessionFunction> session_values;
  // Every unquoted name of the text, upper case: which tables it reads.
  std::set<std::string> names;
};

// `parameter_count`: the number of the statement's own parameters (?1..?n).
// THROWS base::EDatabaseError for a placeholder outside 1..parameter_count, which the
// bridge never prints.
SqliteText ToSqliteText(std::string_view bridge_text, std::size_t parameter_count);

}  // namespace platform::dbserver
