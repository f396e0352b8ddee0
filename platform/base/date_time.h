// Date-times as the system carries them: days since 30 December 1899, the time of day as
// the fraction. For values before that day the whole part is negative and the fraction
// still counts forward from midnight (-1.25 is 29 December 1899, 06:00).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/format_settings.h"

namespace platform::base {

using TDateTime = double;

struct DateParts {
  int year = 1899, month = 12, day = 30;
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// THROWS EConvertError for a day that does not exist or a year outside 1..9999.
TDateTime EncodeDate(int year, int month, int day);
// THROWS EConvertError for hour > 23, minute or second > 59, millisecond > 999.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
// THROW EConvertError for a value outside 0001-01-01 .. 9999-12-31 (or NaN).
DateParts DecodeDate(TDateTime value);
// Rounds to the nearest millisecond, so that a stored time of 10:00:00 never reads 09:59:59.
TimeParts DecodeTime(TDateTime value);

// The local date and time now, to the millisecond.
TDateTime Now();

// Formats with the tokens d, dd, m, mm (month; minutes after h or hh), M, MM, yy, yyyy, h,
// hh, n, nn, s, ss, z, zzz, '/' (date separator), ':' (time separator) and text in single
// or double quotes, as the framework's date formatting does. Letters are not case
// sensitive except that "mm" after an hour means minutes.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings = GetFormatSettings());

// The date in the short date format.
std::string DateToStr(TDateTime value, const FormatSettings& settings = GetFormatSettings());
// The time in the long time format.
std::string TimeToStr(TDateTime value, const FormatSettings& settings = GetFormatSettings());
// The date, and a blank and the time when the time of day is not midnight.
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings = GetFormatSettings());

// Reads a date in the order of the short date format (day, month and year separated by
// the date separator), optionally followed by a blank and a time "h:n[:s[.z]]". Two-digit
// years fall within fifty years of the current year.
// THROWS EConvertError naming the text when it is not a valid date.
TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings = GetFormatSettings());

}  // namespace platform::base
