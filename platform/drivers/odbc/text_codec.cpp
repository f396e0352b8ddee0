// How text reaches the driver. The program always calls the wide (UTF-16) entry points of
// the driver manager. For a Unicode driver they pass straight through. For an ANSI driver
// the manager converts: to the character set of the process's LC_CTYPE when that is UTF-8
// (then UTF-16 is right again), otherwise by narrowing each code unit to one byte and
// widening each byte it gets back the same way. ANSI drivers (Debian's SQLite ODBC
// driver) read and write UTF-8, so in the second case every UTF-8 byte of a text travels
// as a code unit of its own, and data buffers hold UTF-8 as SQL_C_CHAR.
//
// Which case a connection has is found by sending a character beyond Latin-1 through
// SQLNativeSql, which hands the text back as the driver saw it. (LC_CTYPE belongs to the
// process and may change: psqlODBC sets it from the environment when it is loaded. A
// connection keeps what its probe found.)
#include <cstring>

#include "platform/base/text.h"
#include "platform/drivers/odbc/backend.h"

namespace platform::drivers::odbc {
namespace {

WideText UnitsOfBytes(std::string_view bytes) {
  WideText out;
  out.reserve(bytes.size() + 1);
  for (const char c : bytes) out.push_back(static_cast<unsigned char>(c));
  out.push_back(0);
  return out;
}

WideText UnitsOfUtf16Le(std::string_view le) {
  WideText out;
  out.reserve(le.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < le.size(); i += 2) {
    out.push_back(static_cast<SQLWCHAR>(static_cast<unsigned char>(le[i]) |
                                        (static_cast<unsigned char>(le[i + 1]) << 8)));
  }
  out.push_back(0);
  return out;
}

std::string Utf16LeOfUnits(const SQLWCHAR* units, std::size_t count) {
  std::string le;
  le.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    le.push_back(static_cast<char>(units[i] & 0xFF));
    le.push_back(static_cast<char>(units[i] >> 8));
  }
  return le;
}

// Whether `sent` comes back unchanged from the driver through SQLNativeSql.
bool SurvivesNativeSql(SQLHDBC dbc, const WideText& sent) {
  SQLWCHAR back[32] = {};
  SQLINTEGER length = 0;
  const SQLRETURN rc = SQLNativeSqlW(dbc, const_cast<SQLWCHAR*>(sent.data()), SQL_NTS, back,
                                     static_cast<SQLINTEGER>(std::size(back)), &length);
  if (!SQL_SUCCEEDED(rc)) return false;
  return static_cast<std::size_t>(length) == sent.size() - 1 &&
         std::memcmp(back, sent.data(), (sent.size() - 1) * sizeof(SQLWCHAR)) == 0;
}

}  // namespace

WideText TextCodec::ToDriver(std::string_view ansi) const {
  if (mode_ == TextMode::kWide) return UnitsOfUtf16Le(base::AnsiToUtf16Le(ansi));
  return UnitsOfBytes(base::AnsiToUtf8(ansi));
}

std::string TextCodec::FromDriver(const SQLWCHAR* text, SQLLEN length) const {
  // Names and messages end at a null also within the length: the driver manager counts
  // one unit too many for some texts it widens from an ANSI driver.
  std::size_t count = 0;
  while ((length < 0 || count < static_cast<std::size_t>(length)) && text[count] != 0) ++count;
  if (mode_ == TextMode::kWide) return base::Utf16LeToAnsi(Utf16LeOfUnits(text, count));
  std::string bytes;
  bytes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(text[i] & 0xFF));
  return base::Utf8ToAnsi(bytes);
}

std::string TextCodec::EncodeData(std::string_view ansi) const {
  if (mode_ == TextMode::kWide) {
    // SQLWCHAR is in the machine's byte order, not necessarily little-endian.
    const WideText units = UnitsOfUtf16Le(base::AnsiToUtf16Le(ansi));
    return std::string(reinterpret_cast<const char*>(units.data()),
                       (units.size() - 1) * sizeof(SQLWCHAR));
  }
  return base::AnsiToUtf8(ansi);
}

std::string TextCodec::DecodeData(std::string_view bytes) const {
  if (mode_ == TextMode::kWide) {
    // Not FromDriver: data may hold null characters.
    WideText units(bytes.size() / sizeof(SQLWCHAR) + 1);
    if (!bytes.empty()) {
      std::memcpy(units.data(), bytes.data(), (units.size() - 1) * sizeof(SQLWCHAR));
    }
    return base::Utf16LeToAnsi(Utf16LeOfUnits(units.data(), units.size() - 1));
  }
  return base::Utf8ToAnsi(bytes);
}

TextMode ProbeTextMode(SQLHDBC dbc) {
  static constexpr char kEuroUtf8[] = "SELECT '\xE2\x82\xAC'";
  const WideText wide = UnitsOfUtf16Le(base::AnsiToUtf16Le("SELECT '\x80'"));  // U+20AC
  if (SurvivesNativeSql(dbc, wide)) return TextMode::kWide;
  if (SurvivesNativeSql(dbc, UnitsOfBytes(kEuroUtf8))) return TextMode::kNarrowUtf8;
  // A driver without SQLNativeSql: Unicode drivers are the rule today.
  return TextMode::kWide;
}

}  // namespace platform::drivers::odbc
