/*
 * Reads a tagged value as another type, and turns numbers into text and back. The kind is the
 * position of the alternative held in value_; each conversion switches on it, takes the
 * alternative out with std::get and passes text on to the parsers at the end. A kind that a
 * conversion does not list ends in CannotConvert, which throws. The parsers raise EConvertError
 * instead, and AsInt64 and AsBoolean catch it to try a second reading or to change the error.
 */
#include "platform/base/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace platform::base {

const char* VariantKindName(VariantKind kind) {
  switch (kind) {
    case VariantKind::kEmpty: return "Empty";
    case VariantKind::kNull: return "Null";
    case VariantKind::kBoolean: return "Boolean";
    case VariantKind::kInteger: return "Int64";
    case VariantKind::kFloat: return "Double";
    case VariantKind::kDateTime: return "Date";
    case VariantKind::kText: return "String";
    case VariantKind::kBytes: return "Array of Byte";
    case VariantKind::kArray: return "Array";
    case VariantKind::kDataPacket: return "DataPacket";
  }
  return "Unknown";
}

Variant Variant::Null() {
  Variant v;
  // A tag of its own keeps null apart from the default-constructed empty state, so the two differ
  // in kind and compare unequal.
  v.value_ = NullTag{};
  return v;
}

Variant Variant::FromDateTime(TDateTime value) {
  Variant v;
  // The wrapper gives a date-time its own alternative; stored as a bare number it would become a
  // kFloat.
  v.value_ = DateTimeValue{value};
  return v;
}

// The enumerators must stand in the same order as the alternatives of Storage: index 5, for
// example, is both DateTimeValue and kDateTime. A new kind has to go into both at the same
// position.
VariantKind Variant::Kind() const { return static_cast<VariantKind>(value_.index()); }

void Variant::CannotConvert(const char* to) const {
  throw EVariantError(std::string("Could not convert variant of type (") +
                      VariantKindName(Kind()) + ") into type (" + to + ")");
}

std::string Variant::AsString() const {
  switch (Kind()) {
    case VariantKind::kEmpty:
    case VariantKind::kNull: return {};
    case VariantKind::kBoolean: return std::get<bool>(value_) ? "True" : "False";
    case VariantKind::kInteger: return std::to_string(std::get<std::int64_t>(value_));
    case VariantKind::kFloat: return FloatToStr(std::get<double>(value_));
    case VariantKind::kDateTime: return DateTimeToStr(std::get<DateTimeValue>(value_).value);
    case VariantKind::kText: return std::get<std::string>(value_);
    default: CannotConvert("String");
  }
}

std::int64_t Variant::AsInt64() const {
  // Conversions to integers round half to even, as the platform's variant conversion does.
  const auto from_double = [this](double d) -> std::int64_t {
    // nearbyint follows the current rounding mode, to nearest even by default: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // The limits are -2^63 and 2^63, both exact as doubles; the upper one is excluded because it
    // no longer fits. The negated test also catches NaN, whose comparisons are false. It must
    // precede the cast, which is undefined out of range.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) CannotConvert("Int64");
    return static_cast<std::int64_t>(r);
  };
  switch (Kind()) {
    case VariantKind::kEmpty: return 0;
    case VariantKind::kBoolean: return std::get<bool>(value_) ? -1 : 0;  // VARIANT_TRUE
    case VariantKind::kInteger: return std::get<std::int64_t>(value_);
    case VariantKind::kFloat: return from_double(std::get<double>(value_));
    case VariantKind::kDateTime: return from_double(std::get<DateTimeValue>(value_).value);
    case VariantKind::kText: {
      const std::string& s = std::get<std::string>(value_);
      // Reading as an integer first keeps all 64 bits, which a double could not, and admits
      // hexadecimal. Only then is the text read as a float and rounded. "9223372036854775808"
      // fails the first reading and, being 2^63, the range check of the second, so it ends in
      // EVariantError.
      try {
        return StrToInt64(s);
      } catch (const EConvertError&) {
        return from_double(StrToFloat(s));
      }
    }
    default: CannotConvert("Int64");
  }
}

int Variant::AsInteger() const {
  // Going through AsInt64 applies the same rounding and text rules before the narrower range is
  // checked.
  const std::int64_t v = AsInt64();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw EVariantError("Overflow while converting variant of type (" +
                        std::string(VariantKindName(Kind())) + ") into type (Integer)");
  }
  return static_cast<int>(v);
}

double Variant::AsFloat() const {
  switch (Kind()) {
    case VariantKind::kEmpty: return 0.0;
    case VariantKind::kBoolean: return std::get<bool>(value_) ? -1.0 : 0.0;
    // Integers beyond 2^53 in magnitude may be rounded to the nearest double.
    case VariantKind::kInteger: return static_cast<double>(std::get<std::int64_t>(value_));
    case VariantKind::kFloat: return std::get<double>(value_);
    case VariantKind::kDateTime: return std::get<DateTimeValue>(value_).value;
    case VariantKind::kText: return StrToFloat(std::get<std::string>(value_));
    default: CannotConvert("Double");
  }
}

TDateTime Variant::AsDateTime() const {
  switch (Kind()) {
    case VariantKind::kEmpty: return 0.0;
    // A number is taken unchanged as the date-time value; a Boolean is refused here, unlike in
    // AsFloat.
    case VariantKind::kInteger: return static_cast<double>(std::get<std::int64_t>(value_));
    case VariantKind::kFloat: return std::get<double>(value_);
    case VariantKind::kDateTime: return std::get<DateTimeValue>(value_).value;
    case VariantKind::kText: return StrToDateTime(std::get<std::string>(value_));
    default: CannotConvert("Date");
  }
}

bool Variant::AsBoolean() const {
  switch (Kind()) {
    case VariantKind::kEmpty: return false;
    case VariantKind::kBoolean: return std::get<bool>(value_);
    case VariantKind::kInteger: return std::get<std::int64_t>(value_) != 0;
    case VariantKind::kFloat: return std::get<double>(value_) != 0.0;
    case VariantKind::kDateTime: return std::get<DateTimeValue>(value_).value != 0.0;
    case VariantKind::kText: {
      const std::string s = Trim(std::get<std::string>(value_));
      // The words are tried first, ignoring case; other text must be a number, so "0" is false and
      // "2" is true. Empty text is neither and raises EVariantError.
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      try {
        return StrToFloat(s) != 0.0;
      } catch (const EConvertError&) {
        CannotConvert("Boolean");
      }
    }
    default: CannotConvert("Boolean");
  }
}

const Bytes& Variant::AsBytes() const {
  if (Kind() != VariantKind::kBytes) CannotConvert("Array of Byte");
  return std::get<Bytes>(value_);
}

const VariantArray& Variant::AsArray() const {
  if (Kind() != VariantKind::kArray) CannotConvert("Array");
  return std::get<VariantArray>(value_);
}

VariantArray& Variant::AsArray() {
  if (Kind() != VariantKind::kArray) CannotConvert("Array");
  return std::get<VariantArray>(value_);
}

const std::shared_ptr<const DataPacketHolder>& Variant::AsDataPacket() const {
  if (Kind() != VariantKind::kDataPacket) CannotConvert("DataPacket");
  return std::get<std::shared_ptr<const DataPacketHolder>>(value_);
}

// The kinds are compared before the values, so the integer 1 and the float 1.0 are unequal.
bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

std::string FloatToStr(double value, const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[40];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s(buf);
  // "%G" writes "1E+20" and "1.5E-07"; the framework writes "1E20" and "1.5E-7".
  const std::size_t e = s.find('E');
  if (e != std::string::npos) {
    // For "1.5E-07" the mantissa is "1.5", the sign '-' and the digits "07", which shrink to "7";
    // a plus sign is dropped.
    std::string mantissa = s.substr(0, e);
    char sign = s[e + 1];
    std::string digits = s.substr(e + 2);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    s = mantissa + "E" + (sign == '-' ? "-" : "") + digits;
  }
  for (char& c : s) {
    if (c == '.') c = settings.decimal_separator;
  }
  // Negative zero is formatted as "-0".
  if (s == "-0") s = "0";
  return s;
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
  const std::string trimmed = Trim(text);
  const auto fail = [&]() -> EConvertError {
    return EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  };
  if (trimmed.empty()) throw fail();
  std::string s;
  s.reserve(trimmed.size());
  // The text is rewritten with '.' because from_chars ignores locale and settings. The filter also
  // keeps out "inf" and "nan", which from_chars would accept, and a '.' when the separator is
  // another character.
  for (char c : trimmed) {
    if (c == settings.decimal_separator) {
      s.push_back('.');
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
      s.push_back(c);
    } else {
      throw fail();
    }
  }
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
  // The whole text must be consumed, so "1-2" fails although it starts with a number; "1E999"
  // fails as out of range.
  if (ec != std::errc() || end != s.data() + s.size()) throw fail();
  return value;
}

std::int64_t StrToInt64(std::string_view text) {
  const std::string s = Trim(text);
  const auto fail = [&]() -> EConvertError {
    return EConvertError("'" + std::string(text) + "' is not a valid integer value");
  };
  if (s.empty()) throw fail();
  std::size_t i = 0;
  bool negative = false;
  // The sign comes before the base prefix: "-$10" is -16.
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  // Rejects a sign or prefix with no digits after it, such as "-", "$" or "0x".
  if (i >= s.size()) throw fail();
  // Parsing into an unsigned type leaves room for 2^63 and refuses a second minus sign.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) throw fail();
  constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // A negative number may reach 2^63 in magnitude, one more than a positive one. That value is
    // returned as the minimum directly, since it cannot be cast to a positive int64 and negated.
    if (magnitude > kMaxPositive + 1) throw fail();
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
  }
  // Hexadecimal is not wrapped to a negative number: "$FFFFFFFFFFFFFFFF" raises instead of giving
  // -1.
  if (magnitude > kMaxPositive) throw fail();
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace platform::base
