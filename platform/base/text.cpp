/*
 * Converts text between Windows-1252, UTF-8 and little-endian UTF-16, and offers case changes,
 * comparison and trimming on the Windows-1252 bytes. Each conversion goes through a Unicode code
 * point, with AnsiToCodePoint and CodePointToAnsi as the shared pair, so the formats agree on each
 * character. Bad or unmappable input becomes '?' and is not reported as an error. The functions
 * keep no state.
 */
#include "platform/base/text.h"

#include <array>

namespace platform::base {
namespace {

// Code points of the bytes 0x80..0x9F; the undefined five map to the C1 control itself.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Writes the shortest form, lead byte first and then six bits a byte: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Outside 0x80 to 0x9F a byte equals its code point, so just that range needs the table.
char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
  return c;
}

// The search also finds the five undefined bytes, which the table maps to themselves, so every
// byte survives a trip to a code point and back. Other characters are lost as '?'.
char CodePointToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // A guess that leaves some room for accented letters, which take two bytes; the string still
  // grows if there are more.
  out.reserve(ansi.size() + ansi.size() / 8);
  for (unsigned char c : ansi) AppendUtf8(out, AnsiToCodePoint(c));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, below 0x80, and yields one '?' for both bytes.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      out.push_back('?');  // stray continuation byte or invalid lead byte
      ++i;
      continue;
    }
    // j stops at the first byte that is not a continuation. For E2 82 followed by 'A' it stops on
    // the 'A', which is then decoded on its own after the '?'.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    // A malformed sequence is replaced by one '?' and decoding resumes at the first byte
    // that could not belong to it.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back('?');
      i = ok ? j : std::max(j, i + 1);
      continue;
    }
    out.push_back(CodePointToAnsi(cp));
    i = j;
  }
  return out;
}

std::string Utf16LeToAnsi(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // The division drops an odd last byte, so unit never reads past the end.
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the higher
    // bits.
    return static_cast<unsigned char>(bytes[2 * k]) |
           (static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    // The bound is tested before the next unit is read. A complete pair gives one '?', and so does
    // a surrogate standing alone.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      ++k;  // a surrogate pair: outside the code page in any case
      out.push_back('?');
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back('?');
    } else {
      out.push_back(CodePointToAnsi(u));
    }
  }
  return out;
}

std::string AnsiToUtf16Le(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (unsigned char c : ansi) {
    const char32_t cp = AnsiToCodePoint(c);
    // Each code point of this code page fits one 16-bit unit, so the output is exactly twice the
    // input's length, low byte first.
    out.push_back(static_cast<char>(cp & 0xFF));
    out.push_back(static_cast<char>((cp >> 8) & 0xFF));
  }
  return out;
}

// Changes the letters a to z alone, whatever the locale; accented letters stay as they are, unlike
// in AnsiUpperCase.
std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string AnsiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    // Accented capitals lie 0x20 below their small letters. 0xF7 is the division sign, and
    // shifting it would turn it into the multiplication sign at 0xD7.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      ch = static_cast<char>(c - 0x20);
    } else if (c == 0x9A || c == 0x9C || c == 0x9E) {  // š œ ž
      ch = static_cast<char>(c - 0x10);
    } else if (c == 0xFF) {  // ÿ -> Ÿ
      ch = static_cast<char>(0x9F);
    }
  }
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    // The mirror of AnsiUpperCase, leaving out the multiplication sign. 0xDF, the sharp s, lies
    // outside both ranges and is never changed.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
      ch = static_cast<char>(c + 0x20);
    } else if (c == 0x8A || c == 0x8C || c == 0x8E) {  // Š Œ Ž
      ch = static_cast<char>(c + 0x10);
    } else if (c == 0x9F) {  // Ÿ -> ÿ
      ch = static_cast<char>(0xFF);
    }
  }
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // Equal lengths let one index serve both strings below. Case is ignored for a to z alone, so
  // accented letters must match byte for byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Removes control characters as well as blanks at both ends. The unsigned comparison matters,
// because accented letters would be negative as signed chars and be cut off. Text made up of
// blanks gives an empty string.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace platform::base
