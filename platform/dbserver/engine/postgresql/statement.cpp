/*
 * Converts between Variants and libpq's parameters and results. PgParameters writes the values as
 * text, except bytes, which go in binary; TypeOfValue supplies types when PgSession::Prepared must
 * retry with explicit ones. On the way back, ReadResult maps each column's OID to a ColumnType and
 * passes non-null fields to ReadValue. Its parsing relies on the DateStyle and bytea_output that
 * the PgSession constructor sets.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/date_time_text.h"
#include "platform/dbserver/engine/postgresql/backend.h"

namespace platform::dbserver::postgresql {
namespace {

using base::Variant;
using base::VariantKind;

// The shortest text that reads back as the same double, in the server's spelling for the
// special values.
std::string FloatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer suffices and ec needs no check.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

// Chooses the parser ReadValue will use. A numeric is read as a double and loses digits beyond
// that precision; an unlisted type such as uuid arrives as text.
ColumnType TypeOfOid(Oid type) {
  switch (type) {
    case kBoolOid:
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
      return ColumnType::kInteger;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
      return ColumnType::kFloat;
    case kDateOid:
    case kTimeOid:
    case kTimestampOid:
    case kTimestampTzOid:
      return ColumnType::kDateTime;
    case kByteaOid:
      return ColumnType::kBytes;
    default:
      return ColumnType::kText;  // text types, and the text form of any other
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The column name was already converted by ReadResult, but the text is still the server's UTF-8.
[[noreturn]] void Unreadable(const ColumnInfo& column, std::string_view text) {
  throw base::EDatabaseError("Column " + column.name + ": cannot read '" + base::Utf8ToAnsi(text) +
                             "'");
}

// A value in the text format of its column's type.
Variant ReadValue(std::string_view text, Oid type, const ColumnInfo& column) {
  switch (column.type) {
    case ColumnType::kInteger: {
      if (type == kBoolOid) return Variant(static_cast<std::int64_t>(text == "t" ? 1 : 0));
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // The whole text must be consumed: "12x" stops at the x and is refused rather than read as
      // 12.
      if (ec != std::errc() || end != text.data() + text.size()) Unreadable(column, text);
      return Variant(v);
    }
    case ColumnType::kFloat: {
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // from_chars also accepts NaN and Infinity; a numeric too large for a double, such as 1e400,
      // is refused as out of range.
      if (ec != std::errc() || end != text.data() + text.size()) Unreadable(column, text);
      return Variant(v);
    }
    case ColumnType::kDateTime: {
      base::TDateTime v;
      if (!ParseEngineDateTime(text, v)) Unreadable(column, text);
      return Variant::FromDateTime(v);
    }
    case ColumnType::kBytes: {
      // bytea_output is hex: "\x" and two digits a byte.
      if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0) {
        Unreadable(column, text);
      }
      base::Bytes bytes;
      bytes.reserve(text.size() / 2 - 1);
      // For "\x4a0f" the size is 6, so two bytes are reserved, and the pairs give 4*16+10 = 74 and
      // 0*16+15 = 15.
      for (std::size_t i = 2; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) Unreadable(column, text);
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      return Variant(std::move(bytes));
    }
    default:
      return Variant(base::Utf8ToAnsi(text));
  }
}

}  // namespace

PgParameters::PgParameters(const std::vector<Variant>& values) {
  // Without this, growth would move the strings, and a short string's characters, usually stored
  // inside the object itself, would leave their pointer dangling.
  texts_.reserve(values.size());  // the pointers below point into these strings
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Variant& v = values[i];
    int format = 0;
    switch (v.Kind()) {
      case VariantKind::kEmpty:
      case VariantKind::kNull:
        // The placeholder keeps one string per value, so that back() below belongs to this value.
        texts_.emplace_back();
        break;
      case VariantKind::kInteger:
        texts_.push_back(std::to_string(v.AsInt64()));
        break;
      case VariantKind::kFloat:
        texts_.push_back(FloatText(v.AsFloat()));
        break;
      case VariantKind::kText:
        texts_.push_back(base::AnsiToUtf8(v.AsString()));
        break;
      case VariantKind::kDateTime:
        texts_.push_back(DateTimeToEngineText(v.AsDateTime()));
        break;
      case VariantKind::kBytes: {
        const base::Bytes& b = v.AsBytes();
        texts_.emplace_back(b.begin(), b.end());
        format = 1;  // sent as they are, no escaping
        break;
      }
      default:
        throw base::EDatabaseError(std::string("A value of kind ") +
                                   base::VariantKindName(v.Kind()) +
                                   " cannot be bound to parameter $" + std::to_string(i + 1));
    }
    const bool null = v.IsClear();
    // libpq sends a null pointer as SQL NULL, while an empty text keeps its pointer and stays an
    // empty string.
    pointers_.push_back(null ? nullptr : texts_.back().data());
    lengths_.push_back(static_cast<int>(texts_.back().size()));
    formats_.push_back(format);
  }
}

// Integers are declared int8 because they are bound from AsInt64. A null has no type of its own
// and falls to text.
Oid TypeOfValue(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kInteger:
      return kInt8Oid;
    case VariantKind::kFloat:
      return kFloat8Oid;
    case VariantKind::kDateTime:
      return kTimestampOid;
    case VariantKind::kBytes:
      return kByteaOid;
    default:
      return kTextOid;
  }
}

Result ReadResult(const PGresult* res) {
  Result result;
  const int fields = PQnfields(res);
  const int rows = PQntuples(res);
  // The OIDs are kept because ColumnType merges bool with the integers, and ReadValue must tell
  // "t" from digits.
  std::vector<Oid> types(static_cast<std::size_t>(fields));
  for (int c = 0; c < fields; ++c) {
    types[static_cast<std::size_t>(c)] = PQftype(res, c);
    result.columns.push_back({base::Utf8ToAnsi(PQfname(res, c)), TypeOfOid(PQftype(res, c))});
  }
  result.rows.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    Row& row = result.rows.emplace_back();
    row.reserve(static_cast<std::size_t>(fields));
    for (int c = 0; c < fields; ++c) {
      if (PQgetisnull(res, r, c)) {
        row.push_back(Variant::Null());
      } else {
        const std::string_view text(PQgetvalue(res, r, c),
                                    static_cast<std::size_t>(PQgetlength(res, r, c)));
        row.push_back(ReadValue(text, types[static_cast<std::size_t>(c)],
                                result.columns[static_cast<std::size_t>(c)]));
      }
    }
  }
  // SELECT has a count too; only writes report one, as on SQLite.
  const std::string_view tag = PQcmdStatus(const_cast<PGresult*>(res));
  // "INSERT 0 3" yields 3 through PQcmdTuples; "SELECT 3" matches no prefix and leaves
  // rows_affected at its initial value.
  if (tag.starts_with("INSERT ") || tag.starts_with("UPDATE ") || tag.starts_with("DELETE ")) {
    result.rows_affected = std::strtoll(PQcmdTuples(const_cast<PGresult*>(res)), nullptr, 10);
  }
  return result;
}

}  // namespace platform::dbserver::postgresql
