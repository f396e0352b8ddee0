// Variant: the one value type that crosses the server's interfaces (operation arguments and
// results, parameter values, field values). It holds empty, null, a Boolean, an integer, a
// floating-point number, a date-time, text (Windows-1252), bytes, an array of variants, or
// a data packet of the data broker.
//
// Conversions follow the platform's variant rules: empty reads as 0, "" or false; null
// cannot be read as a number, date or Boolean (EVariantError) and reads as "" as text;
// text is read as a number or date with the process formats (format_settings.h).
//
// A Variant is a value: copies are independent, except that a data packet is shared
// immutably between copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/date_time.h"

namespace platform::base {

enum class VariantKind : std::uint8_t {
  kEmpty,
  kNull,
  kBoolean,
  kInteger,
  kFloat,
  kDateTime,
  kText,
  kBytes,
  kArray,
  kDataPacket,
};

// The name of a kind as conversion errors print it ("Null", "String", ...).
const char* VariantKindName(VariantKind kind);

// What a data packet carried in a variant must offer; the data broker defines the real one.
class DataPacketHolder {
 public:
  virtual ~DataPacketHolder() = default;
};

class Variant;
using VariantArray = std::vector<Variant>;
using Bytes = std::vector<std::uint8_t>;

class Variant {
 public:
  Variant() = default;  // empty
  static Variant Null();
  Variant(bool value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  Variant(int value) : value_(static_cast<std::int64_t>(value)) {}  // NOLINT
  Variant(std::int64_t value) : value_(value) {}  // NOLINT
  Variant(double value) : value_(value) {}  // NOLINT
  Variant(std::string value) : value_(std::move(value)) {}  // NOLINT
  Variant(const char* value) : value_(std::string(value)) {}  // NOLINT
  Variant(Bytes value) : value_(std::move(value)) {}  // NOLINT
  Variant(VariantArray value) : value_(std::move(value)) {}  // NOLINT
  Variant(std::shared_ptr<const DataPacketHolder> packet) : value_(std::move(packet)) {}  // NOLINT
  static Variant FromDateTime(TDateTime value);

  VariantKind Kind() const;
  bool IsEmpty() const { return Kind() == VariantKind::kEmpty; }
  bool IsNull() const { return Kind() == VariantKind::kNull; }
  // Empty or null: no value at all.
  bool IsClear() const { return IsEmpty() || IsNull(); }

  // Conversions. THROW EVariantError when the kind cannot be read as asked, and
  // EConvertError when a text does not hold a valid number or date.
  std::string AsString() const;
  std::int64_t AsInt64() const;
  // THROWS EVariantError as well when the value does not fit 32 bits.
  int AsInteger() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  const Bytes& AsBytes() const;
  const VariantArray& AsArray() const;
  VariantArray& AsArray();
  const std::shared_ptr<const DataPacketHolder>& AsDataPacket() const;

  // Same kind and same value (arrays element by element, packets by identity).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct DateTimeValue {
    TDateTime value;
    bool operator==(const DateTimeValue&) const = default;
  };
  using Storage = std::variant<std::monostate, NullTag, bool, std::int64_t, double, DateTimeValue,
                               std::string, Bytes, VariantArray,
                               std::shared_ptr<const DataPacketHolder>>;
  [[noreturn]] void CannotConvert(const char* to) const;

  Storage value_;
};

// The framework's float-to-text conversion: up to 15 significant digits, no trailing zeros,
// the process decimal separator, exponent form ("1E20", "1.5E-7") for very large or small
// magnitudes.
std::string FloatToStr(double value, const FormatSettings& settings = GetFormatSettings());

// Reads a decimal number written with the process decimal separator, optionally signed and
// with an exponent; blanks around it are allowed.
// THROWS EConvertError naming the text when it is not a number.
double StrToFloat(std::string_view text, const FormatSettings& settings = GetFormatSettings());

// Reads a decimal integer (optionally signed, blanks around it allowed) or a hexadecimal one
// written "$FF" or "0x".
// THROWS EConvertError naming the text when it is not an integer or does not fit 64 bits.
std::int64_t StrToInt64(std::string_view text);

}  // namespace platform::base
