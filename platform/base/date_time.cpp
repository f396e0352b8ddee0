/*
 * Converts date-times between a day-count double, calendar fields and text. Encoding checks the
 * fields, counts days from 1970 and moves the origin to 1899-12-30. Decoding sends the value
 * through Split, which limits the range and rounds to the millisecond, so date and time parts come
 * from the same rounding. Formatting walks a format string over the decoded parts; parsing takes
 * its field order from the short date format and ends in EncodeDate and EncodeTime. The clock and
 * time zone are read in Now alone, which parsing also uses to place two-digit years.
 */
#include "platform/base/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/base/errors.h"

namespace platform::base {
namespace {

constexpr double kMsPerDay = 86400000.0;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; EncodeDate tests the month before it calls
// this.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 (day 0) using the proleptic Gregorian calendar.
long long DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's algorithm, shifted so the epoch is 1899-12-30.
  y -= m <= 2;
  // Years are counted from March here, so January and February belong to the year before.
  // Subtracting 399 makes the division round down for negative years, where plain integer division
  // would round towards zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, with March as month 0. The leap day then falls at the very end
  // and shifts no other month: 1 April gives (153 * 1 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days. For 1970-01-01 the year becomes 1969, era 4, yoe 369,
  // doy 306 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;  // days since 1970-01-01
}

constexpr long long kEpoch1899 = -25569;  // 1899-12-30 in days since 1970-01-01

// Inverse of DaysFromCivil, taking days since 1970-01-01. For z = 0, doe is 135080, yoe 369, doy
// 306 and mp 10, which comes out as 1 January 1970.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365; without them the last days of a
  // long run of years would count into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous March-based year, so they get one year
  // back.
  y = static_cast<int>(yy + (m <= 2));
}

// The representable range: 0001-01-01 to 9999-12-31 23:59:59.999.
constexpr double kMinDateTime = -693593.0;
// This is 10000-01-01, and Split excludes it, so the whole of 9999-12-31 stays in range.
constexpr double kMaxDateTime = 2958466.0;

// Splits a value into whole days and milliseconds of the day, rounding to the millisecond.
// THROWS EConvertError for values outside the representable range (or NaN).
void Split(TDateTime value, long long& days, long long& ms) {
  // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
  // The extra day below the minimum admits times on 0001-01-01, since -693593.75 is 18:00 on that
  // day.
  if (!(value > kMinDateTime - 1.0 && value < kMaxDateTime)) {
    throw EConvertError("Invalid date-time value");
  }
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  ms = std::llround(frac * kMsPerDay);
  days = static_cast<long long>(whole);
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at midnight
  // instead of an hour of 24.
  if (ms >= static_cast<long long>(kMsPerDay)) {
    ms -= static_cast<long long>(kMsPerDay);
    days += value < 0 ? -1 : 1;
  }
}

std::string Pad(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    throw EConvertError("Invalid argument to date encode");
  }
  // Subtracting the negative epoch adds 25569 days, so 1970-01-01 encodes as 25569.
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpoch1899);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    throw EConvertError("Invalid argument to time encode");
  }
  // The milliseconds are summed first and divided once, so 06:00 is 21600000 / 86400000 = 0.25.
  // Fractions that are not exact in binary are put right by the rounding in Split.
  return ((hour * 60.0 + minute) * 60.0 * 1000.0 + second * 1000.0 + millisecond) / kMsPerDay;
}

DateParts DecodeDate(TDateTime value) {
  long long days, ms;
  Split(value, days, ms);
  DateParts p;
  CivilFromDays(days + kEpoch1899, p.year, p.month, p.day);
  return p;
}

TimeParts DecodeTime(TDateTime value) {
  long long days, ms;
  Split(value, days, ms);
  TimeParts t;
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  // A clock may report second 60 for a leap second, which EncodeTime refuses, hence the limit of
  // 59. Adding the time is right only for dates from 1899-12-30 on, which a present-day clock
  // gives.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings) {
  const DateParts d = DecodeDate(value);
  const TimeParts t = DecodeTime(value);
  std::string out;
  // Decides what a run of m means. It is set by an hour and survives separators and literals, so
  // "hh:mm dd/mm" prints minutes first and the month second.
  bool after_hour = false;
  std::size_t i = 0;
  // Counts the run of one letter from i, in either case; the whole run is one token, so "dddd"
  // prints the same two-digit day as "dd".
  auto count_run = [&](char lower) {
    std::size_t n = 0;
    while (i + n < format.size() && (format[i + n] | 0x20) == lower) ++n;
    return n;
  };
  while (i < format.size()) {
    const char c = format[i];
    const char lc = static_cast<char>(c | 0x20);
    if (c == '\'' || c == '"') {
      const std::size_t end = format.find(c, i + 1);
      // An unclosed quote takes the rest of the format as literal text.
      const std::size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    if (c == '/') {
      out.push_back(settings.date_separator);
      ++i;
      continue;
    }
    if (c == ':') {
      out.push_back(settings.time_separator);
      ++i;
      continue;
    }
    std::size_t n;
    switch (lc) {
      case 'd':
        n = count_run('d');
        out += n >= 2 ? Pad(d.day, 2) : std::to_string(d.day);
        i += n;
        after_hour = false;
        break;
      case 'm':
        n = count_run('m');
        if (after_hour) {
          out += n >= 2 ? Pad(t.minute, 2) : std::to_string(t.minute);
        } else {
          out += n >= 2 ? Pad(d.month, 2) : std::to_string(d.month);
        }
        i += n;
        after_hour = false;
        break;
      case 'y':
        n = count_run('y');
        // One or two letters print the year within its century, three or more print four digits:
        // 2024 gives "24" or "2024".
        out += n <= 2 ? Pad(d.year % 100, 2) : Pad(d.year, 4);
        i += n;
        break;
      case 'h':
        n = count_run('h');
        out += n >= 2 ? Pad(t.hour, 2) : std::to_string(t.hour);
        i += n;
        after_hour = true;
        break;
      case 'n':
        n = count_run('n');
        out += n >= 2 ? Pad(t.minute, 2) : std::to_string(t.minute);
        i += n;
        after_hour = false;
        break;
      case 's':
        n = count_run('s');
        out += n >= 2 ? Pad(t.second, 2) : std::to_string(t.second);
        i += n;
        after_hour = false;
        break;
      case 'z':
        n = count_run('z');
        out += n >= 3 ? Pad(t.millisecond, 3) : std::to_string(t.millisecond);
        i += n;
        break;
      default:
        out.push_back(c);
        ++i;
    }
  }
  return out;
}

std::string DateToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.short_date_format, value, settings);
}

std::string TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.long_time_format, value, settings);
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  std::string out = DateToStr(value, settings);
  const TimeParts t = DecodeTime(value);
  // The test uses the rounded parts, so a value within half a millisecond after midnight prints as
  // a date alone.
  if (t.hour || t.minute || t.second || t.millisecond) out += " " + TimeToStr(value, settings);
  return out;
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
  const auto fail = [&]() -> EConvertError {
    return EConvertError("'" + std::string(text) + "' is not a valid date");
  };
  // Order of day, month and year as the short date format gives them.
  char order[3] = {0, 0, 0};
  int found = 0;
  for (char c : settings.short_date_format) {
    const char lc = static_cast<char>(c | 0x20);
    // Comparing with the letter before makes a run count once: "dd/MM/yyyy" leaves d, m, y in
    // order. A format that does not yield three fields falls back to that order.
    if ((lc == 'd' || lc == 'm' || lc == 'y') && found < 3 &&
        (found == 0 || order[found - 1] != lc)) {
      order[found++] = lc;
    }
  }
  if (found != 3) {
    order[0] = 'd', order[1] = 'm', order[2] = 'y';
  }
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  const auto number = [&](int max_digits, int& out) {
    std::size_t start = i;
    long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < static_cast<std::size_t>(max_digits)) {
      v = v * 10 + (text[i] - '0');
      ++i;
    }
    out = static_cast<int>(v);
    return i - start;
  };
  skip_blanks();
  int parts[3] = {0, 0, 0};
  std::size_t year_digits = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != settings.date_separator) throw fail();
      ++i;
    }
    const std::size_t n = number(order[k] == 'y' ? 4 : 2, parts[k]);
    if (n == 0) throw fail();
    if (order[k] == 'y') year_digits = n;
  }
  int day = 0, month = 0, year = 0;
  for (int k = 0; k < 3; ++k) {
    (order[k] == 'd' ? day : order[k] == 'm' ? month : year) = parts[k];
  }
  if (year_digits <= 2) {
    const int current = DecodeDate(Now()).year;
    year += current / 100 * 100;
    // Moves the year into the window from 49 years before to 50 years after the current one. If
    // that is 2024, 74 stays 2074, while 75 becomes 2075 and then 1975.
    if (year > current + 50) year -= 100;
    if (year <= current - 50) year += 100;
  }
  TDateTime result;
  try {
    result = EncodeDate(year, month, day);
  } catch (const EConvertError&) {
    // Reports the text the caller passed in place of the encoder's general message.
    throw fail();
  }
  skip_blanks();
  if (i < text.size()) {
    int h = 0, n = 0, s = 0, z = 0;
    if (number(2, h) == 0) throw fail();
    if (i >= text.size() || text[i] != settings.time_separator) throw fail();
    ++i;
    if (number(2, n) == 0) throw fail();
    if (i < text.size() && text[i] == settings.time_separator) {
      ++i;
      if (number(2, s) == 0) throw fail();
      if (i < text.size() && (text[i] == '.' || text[i] == settings.decimal_separator)) {
        ++i;
        // The digits count milliseconds, as the z token prints them: ".5" is 5 ms, not half a
        // second.
        if (number(3, z) == 0) throw fail();
      }
    }
    skip_blanks();
    if (i != text.size()) throw fail();
    try {
      const TDateTime time = EncodeTime(h, n, s, z);
      // Before the epoch the fraction grows away from zero: day -1 at 06:00 is -1.25, so the time
      // is subtracted.
      result = result < 0 ? result - time : result + time;
    } catch (const EConvertError&) {
      throw fail();
    }
  }
  return result;
}

}  // namespace platform::base
