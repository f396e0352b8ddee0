// The text form in which date-times cross to the engines: "YYYY-MM-DD HH:MM:SS.mmm". It
// is SQLite's storage of a date-time (fixed width, so that text order is time order and
// equal times are equal texts) and the parameter text PostgreSQL reads into a timestamp.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/date_time.h"

namespace platform::dbserver {

// Years 1..9999; the time rounded to the millisecond.
std::string DateTimeToEngineText(base::TDateTime value);

// Reads "YYYY-MM-DD", optionally followed by a blank or "T" and "HH:MM[:SS[.f...]]", or a
// time "HH:MM:SS[.f...]" alone (on 30 December 1899). Fractions are rounded to the
// millisecond; a trailing zone offset ("+02", "-03:30", "Z"), as PostgreSQL prints for
// timestamps with time zone, is ignored: the wall-clock time is what the system keeps.
// Returns false for anything else.
bool ParseEngineDateTime(std::string_view text, base::TDateTime& value);

}  // namespace platform::dbserver
