// Process-wide formats for numbers and dates, as the hosting layer sets them when it
// creates a server object: short date format "dd/MM/yyyy", date separator "/". Every
// conversion between values and text in the process reads them. Reads and writes are
// thread-safe; a change is seen by conversions that start after it.
#pragma once

#include <string>

namespace platform::base {

struct FormatSettings {
  char decimal_separator = '.';
  char date_separator = '/';
  char time_separator = ':';
  std::string short_date_format = "dd/MM/yyyy";
  std::string long_time_format = "hh:nn:ss";
};

// A copy of the current settings.
FormatSettings GetFormatSettings();

// Replaces the current settings.
void SetFormatSettings(const FormatSettings& settings);

// Sets the short date format and the date separator, leaving the rest as it is.
void SetShortDateFormat(const std::string& format, char date_separator);

}  // namespace platform::base
