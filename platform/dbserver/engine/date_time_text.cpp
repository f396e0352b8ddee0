#include "platform/dbserver/engine/date_time_text.h"

#include <cstdio>

#include "platform/base/errors.h"

namespace platform::dbserver {
namespace {

constexpr long long kMsPerDay = 86400000;

// A day number and a time of day make a TDateTime: before the epoch the fraction still
// counts forward from midnight, so it is subtracted from the (negative) day number.
base::TDateTime Combine(base::TDateTime days, long long ms_of_day) {
  if (ms_of_day >= kMsPerDay) {
    days += 1;
    ms_of_day -= kMsPerDay;
  }
  const double fraction = static_cast<double>(ms_of_day) / static_cast<double>(kMsPerDay);
  return days < 0 ? days - fraction : days + fraction;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `digits` decimal digits.
  bool Number(int digits, int& out) {
    out = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = Peek();
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
      ++pos_;
    }
    return true;
  }
  // One or more digits of a fraction of a second, as milliseconds rounded half up.
  bool Fraction(long long& ms) {
    long long scaled = 0;  // the first four digits, in tenths of a millisecond
    int count = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      if (count < 4) scaled = scaled * 10 + (Peek() - '0');
      ++count;
      ++pos_;
    }
    if (count == 0) return false;
    for (int i = count; i < 4; ++i) scaled *= 10;
    ms = (scaled + 5) / 10;
    return true;
  }
  bool Time(long long& ms_of_day, bool seconds_required) {
    int h, n, s = 0;
    if (!Number(2, h) || !Accept(':') || !Number(2, n)) return false;
    long long ms = 0;
    if (Accept(':')) {
      if (!Number(2, s)) return false;
      if (Accept('.') && !Fraction(ms)) return false;
    } else if (seconds_required) {
      return false;
    }
    if (h > 23 || n > 59 || s > 59) return false;
    ms_of_day = ((h * 60LL + n) * 60 + s) * 1000 + ms;
    return true;
  }
  // "+hh", "+hh:mm", "+hhmm", "-..." or "Z", then the end.
  bool ZoneThenEnd() {
    if (AtEnd()) return true;
    if (Accept('Z')) return AtEnd();
    if (!Accept('+') && !Accept('-')) return false;
    int v;
    if (!Number(2, v)) return false;
    Accept(':');
    if (!AtEnd() && !Number(2, v)) return false;
    if (Accept(':') && !Number(2, v)) return false;  // PostgreSQL prints seconds for odd zones
    return AtEnd();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string DateTimeToEngineText(base::TDateTime value) {
  const base::DateParts d = base::DecodeDate(value);
  const base::TimeParts t = base::DecodeTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day,
                t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

bool ParseEngineDateTime(std::string_view text, base::TDateTime& value) {
  Reader r(text);
  long long ms_of_day = 0;
  if (text.size() > 2 && text[2] == ':') {
    if (!r.Time(ms_of_day, true) || !r.ZoneThenEnd()) return false;
    value = Combine(0, ms_of_day);
    return true;
  }
  int y, m, d;
  if (!r.Number(4, y) || !r.Accept('-') || !r.Number(2, m) || !r.Accept('-') || !r.Number(2, d)) {
    return false;
  }
  if (r.Accept(' ') || r.Accept('T')) {
    if (!r.Time(ms_of_day, false)) return false;
  }
  if (!r.ZoneThenEnd()) return false;
  try {
    value = Combine(base::EncodeDate(y, m, d), ms_of_day);
  } catch (const base::EConvertError&) {
    return false;
  }
  return true;
}

}  // namespace platform::dbserver
