/*
 * Checks dates kept as a count of days with the time as a fraction: building and splitting them,
 * writing and parsing them as text, and refusing bad input. Negative values get cases of their own
 * because their fraction does not run the way the number does.
 */
#include "platform/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/errors.h"

namespace platform::base {
namespace {

TEST(DateTime, DaysCountFromTheThirtiethOfDecember1899) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1899, 12, 29, -1},
      {2000, 2, 29, 36585}, {2026, 12, 18, 46374}, {1, 1, 1, -693593},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const DateParts p = DecodeDate(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
  EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2026, 13, 1), EConvertError);
  // 2958466 is the day after 9999-12-31, and -693595 lies two days before 0001-01-01. The huge
  // values and NaN fit no integer day count.
  for (double bad : {1e300, -1e300, 2958466.0, -693595.0, std::nan("")}) {
    EXPECT_THROW(DecodeDate(bad), EConvertError) << bad;
    EXPECT_THROW(DecodeTime(bad), EConvertError) << bad;
  }
}

TEST(DateTime, TimeOfDayKeepsSecondsAndRoundsToTheMillisecond) {
  // 10/24 has no exact binary form, so cutting instead of rounding could show 09:59:59.
  const TDateTime t = EncodeDate(2026, 12, 18) + EncodeTime(10, 0, 0);
  const TimeParts p = DecodeTime(t);
  EXPECT_EQ(p.hour, 10);
  EXPECT_EQ(p.minute, 0);
  EXPECT_EQ(p.second, 0);
  // Before 1899-12-30 the fraction still counts forward from midnight.
  const TimeParts q = DecodeTime(-1.25);
  EXPECT_EQ(q.hour, 6);
  EXPECT_EQ(DecodeDate(-1.25).day, 29);
}

TEST(DateTime, TextUsesTheProcessDateFormat) {
  FormatSettings fs;  // dd/MM/yyyy, hh:nn:ss
  const TDateTime d = EncodeDate(2026, 3, 7);
  const TDateTime dt = d + EncodeTime(14, 5, 9);
  EXPECT_EQ(DateToStr(d, fs), "07/03/2026");
  EXPECT_EQ(DateTimeToStr(d, fs), "07/03/2026");
  EXPECT_EQ(DateTimeToStr(dt, fs), "07/03/2026 14:05:09");
  // "mm" means minutes after "hh" and the month elsewhere; quoted text is copied as it stands.
  EXPECT_EQ(FormatDateTime("yyyymmdd hh:mm 'at' d/m", dt, fs), "20260307 14:05 at 7/3");
  EXPECT_EQ(StrToDateTime("07/03/2026", fs), d);
  EXPECT_EQ(StrToDateTime(" 7/3/2026 14:05:09", fs), dt);
  // Parsing must subtract the time from a negative day: -1 and 06:00 make -1.25, not -0.75.
  EXPECT_EQ(StrToDateTime(DateTimeToStr(-1.25, fs), fs), -1.25);

  FormatSettings us = fs;
  us.short_date_format = "MM/dd/yyyy";
  // The day-first format would read this same text as 3 July.
  EXPECT_EQ(StrToDateTime("03/07/2026", us), d);
}

TEST(DateTime, InvalidTextsAreRejected) {
  FormatSettings fs;
  for (const char* text : {"", "31/02/2026", "1/2", "01-02-2026", "01/02/2026 25:00",
                           "01/02/2026 10", "01/02/2026x", "aa/bb/cccc"}) {
    EXPECT_THROW(StrToDateTime(text, fs), EConvertError) << text;
  }
}

}  // namespace
}  // namespace platform::base
