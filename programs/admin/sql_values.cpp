/*
 * Turns one NAME[:TYPE]=VALUE text into a named, typed value for a statement. The text is split at
 * the first '=', then the name at its first ':', and the type picks the conversion, with text as
 * the default. A value that does not convert completely raises ECommandError naming the parameter.
 */
#include "programs/admin/sql_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/base/text.h"
#include "platform/dbserver/engine/date_time_text.h"
#include "programs/admin/admin_commands.h"

namespace admin {

using platform::base::Variant;

platform::dbserver::NamedValue ParseSqlParam(const std::string& param) {
  const std::size_t equals = param.find('=');  // the command line made sure there is one
  std::string name = param.substr(0, equals);
  const std::string value = param.substr(equals + 1);
  std::string type = "text";
  // The colon is sought in the name part alone, so "t:date=2024-05-01 10:30" yields name "t" and
  // type "date", and the time keeps its colon. The type must be copied out before the name is cut.
  if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
    type = name.substr(colon + 1);
    name.resize(colon);
  }
  const auto bad = [&](const std::string& why) {
    return ECommandError("--param " + name + ": " + why);
  };
  if (name.empty()) throw bad("the name is empty");
  if (type == "text") {
    const std::string ansi = platform::base::Utf8ToAnsi(value);
    if (platform::base::AnsiToUtf8(ansi) != value) {
      throw bad("the value holds characters outside Windows-1252 or is not UTF-8");
    }
    return {name, Variant(ansi)};
  }
  if (type == "number") {
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars may stop early, as after the 12 in "12abc", so the end is checked too. It also
    // accepts "inf" and "nan", which isfinite turns away.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        !std::isfinite(number)) {
      throw bad("\"" + value + "\" is not a number");
    }
    // A second parse keeps whole numbers exact: "42" becomes an integer, while "42.0" and "1e3"
    // stop before the end and stay floating point, as does 9223372036854775808, which overflows 64
    // bits.
    std::int64_t whole = 0;
    const auto [int_end, int_error] =
        std::from_chars(value.data(), value.data() + value.size(), whole);
    if (int_error == std::errc() && int_end == value.data() + value.size()) return {name, whole};
    return {name, Variant(number)};
  }
  if (type == "date") {
    platform::base::TDateTime when = 0;
    // Text shorter than the ten characters of YYYY-MM-DD is refused before the engine's parser
    // sees it.
    if (value.size() < 10 || !platform::dbserver::ParseEngineDateTime(value, when)) {
      throw bad("\"" + value + "\" is not a date YYYY-MM-DD [HH:MM[:SS]]");
    }
    return {name, Variant::FromDateTime(when)};
  }
  // The '=' is still required, as in "x:null=", and an empty value with type text gives an empty
  // string instead of null.
  if (type == "null") {
    if (!value.empty()) throw bad("a null parameter takes no value");
    return {name, Variant::Null()};
  }
  throw bad("the type must be text, number, date or null, not \"" + type + "\"");
}

}  // namespace admin
