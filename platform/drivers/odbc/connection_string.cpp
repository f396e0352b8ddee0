/*
 * Reads ODBC connection strings with one left-to-right scanner that has two modes. Parsing uses
 * the strict mode: it turns the first fault into an exception, and throws as well when no
 * attribute was found. Masking and password collection use the lenient mode, so they still work on
 * a string that parsing refuses. Attributes carry the offset and length of their value as written,
 * which lets the masker cut by position and copy the rest unchanged.
 */
#include "platform/drivers/odbc/connection_string.h"

#include <optional>

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace platform::drivers::odbc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct ScanFault {
  std::size_t position;  // 0-based
  const char* what;
};

// One pass over the string. A strict scan stops at the first fault; a lenient one (for
// masking) records nothing and carries on as well as it can, so that every password
// value it can see is found.
class Scanner {
 public:
  Scanner(std::string_view text, bool lenient) : text_(text), lenient_(lenient) {}

  // Call it once per scanner, since i_ is not rewound. Each pass consumes at least one character,
  // which guarantees the end of the loop. After a fault the list holds only the attributes before
  // it, so a strict caller must look at Fault() before using it.
  std::vector<ConnectionAttribute> Scan() {
    std::vector<ConnectionAttribute> out;
    while (!fault_) {
      SkipBlanks();
      if (i_ == text_.size()) break;
      if (text_[i_] == ';') {
        ++i_;
        continue;
      }
      if (std::optional<ConnectionAttribute> a = Attribute()) out.push_back(std::move(*a));
    }
    return out;
  }

  const std::optional<ScanFault>& Fault() const { return fault_; }

 private:
  void SkipBlanks() {
    while (i_ < text_.size() && IsBlank(text_[i_])) ++i_;
  }
  void SkipToSeparator() {
    while (i_ < text_.size() && text_[i_] != ';') ++i_;
  }
  // Returns false when the scan stops here.
  bool Refuse(std::size_t position, const char* what) {
    if (!lenient_) fault_ = ScanFault{position, what};
    return lenient_;
  }

  std::optional<ConnectionAttribute> Attribute() {
    const std::size_t start = i_;
    while (i_ < text_.size() && text_[i_] != '=' && text_[i_] != ';') ++i_;
    if (i_ == text_.size() || text_[i_] == ';') {
      // The result is ignored because both modes drop the attribute; a lenient scan resumes at the
      // ";" or the end where i_ stands.
      Refuse(start, "an attribute has no \"=\"");
      return std::nullopt;
    }
    ConnectionAttribute a;
    // Only the first "=" separates: "A=b=c" gives keyword "A" and value "b=c".
    a.keyword = base::Trim(text_.substr(start, i_ - start));
    if (a.keyword.empty()) {
      if (!Refuse(start, "an attribute has no keyword before \"=\"")) return std::nullopt;
    }
    ++i_;  // '='
    SkipBlanks();
    a.value_offset = i_;
    if (i_ < text_.size() && text_[i_] == '{') {
      if (!BracedValue(a)) return std::nullopt;
    } else {
      SkipToSeparator();
      // For "PWD= ab ;" the offset is 5 and the scan stops at 8; dropping the blank moves end to
      // 7, so the length is 2.
      std::size_t end = i_;
      while (end > a.value_offset && IsBlank(text_[end - 1])) --end;
      a.value_length = end - a.value_offset;
      a.value = std::string(text_.substr(a.value_offset, a.value_length));
    }
    return a;
  }

  bool BracedValue(ConnectionAttribute& a) {
    std::size_t j = i_ + 1;
    for (;;) {
      if (j == text_.size()) {
        if (!Refuse(a.value_offset, "a value opened with \"{\" is not closed")) return false;
        a.value_length = text_.size() - a.value_offset;
        i_ = j;
        return true;
      }
      if (text_[j] == '}') {
        // A doubled brace is tested before a closing one, so "{a}}b}" reads as "a}b", while
        // "{ab}}" counts as not closed.
        if (j + 1 < text_.size() && text_[j + 1] == '}') {
          a.value.push_back('}');
          j += 2;
          continue;
        }
        break;
      }
      a.value.push_back(text_[j++]);
    }
    a.value_length = j + 1 - a.value_offset;
    i_ = j + 1;
    SkipBlanks();
    if (i_ < text_.size() && text_[i_] != ';') {
      if (!Refuse(i_, "text follows the \"}\" that closes a value")) return false;
      SkipToSeparator();
    }
    return true;
  }

  std::string_view text_;
  bool lenient_;
  std::size_t i_ = 0;
  std::optional<ScanFault> fault_;
};

}  // namespace

std::vector<ConnectionAttribute> ParseConnectionString(std::string_view text) {
  Scanner scanner(text, /*lenient=*/false);
  std::vector<ConnectionAttribute> attributes = scanner.Scan();
  // The fault is tested before emptiness: "=x" also yields no attributes and would otherwise be
  // reported as an empty string.
  if (const auto& fault = scanner.Fault()) {
    throw base::EDatabaseError("Malformed ODBC connection string at character " +
                               std::to_string(fault->position + 1) + ": " + fault->what);
  }
  if (attributes.empty()) throw base::EDatabaseError("The ODBC connection string is empty");
  return attributes;
}

bool IsPasswordKeyword(std::string_view keyword) {
  return base::SameText(keyword, "PWD") || base::SameText(keyword, "PASSWORD");
}

std::string MaskPassword(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t copied = 0;
  for (const ConnectionAttribute& a : Scanner(text, /*lenient=*/true).Scan()) {
    if (!IsPasswordKeyword(a.keyword)) continue;
    // Values come in ascending order without overlap, so the subtraction cannot wrap. In
    // "DSN=x;PWD=ab;UID=u" the value is at 10 with length 2: text up to 10 is copied, then the
    // mask, and copying resumes at 12.
    out.append(text.substr(copied, a.value_offset - copied));
    out.append(mask);
    copied = a.value_offset + a.value_length;
  }
  out.append(text.substr(copied));
  return out;
}

std::vector<std::string> PasswordsOf(std::string_view text) {
  std::vector<std::string> out;
  for (const ConnectionAttribute& a : Scanner(text, /*lenient=*/true).Scan()) {
    if (IsPasswordKeyword(a.keyword) && !a.value.empty()) out.push_back(a.value);
  }
  return out;
}

}  // namespace platform::drivers::odbc
