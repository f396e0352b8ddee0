// Values -> bound parameters, results -> rows. Every parameter is bound by value kind:
// null as a VARCHAR null (the server gives it the type its place asks for), integers as
// INTEGER when they fit 32 bits (every driver takes those) and BIGINT otherwise, floats as
// DOUBLE, date-times as TIMESTAMP with milliseconds, texts and bytes with their length.
// Column values are read with SQLGetData, long ones piece by piece.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/drivers/odbc/backend.h"

namespace platform::drivers::odbc {
namespace {

using base::Variant;
using base::VariantKind;

// Beyond these lengths SQL Server wants the long types (nvarchar(max), varbinary(max)).
constexpr std::size_t kMaxVarCharUnits = 4000;
constexpr std::size_t kMaxVarBinaryBytes = 8000;
// Room for an output text or bytes parameter whose size the server does not give, and
// the most ever set aside for one.
constexpr std::size_t kDefaultOutputSize = 8000;
// Counted in units for text and in bytes for binary data: 65536 units of UTF-16 take 131072 bytes,
// plus the terminator.
constexpr std::size_t kMaxOutputSize = 1 << 16;
// 24 hours of 3600 seconds of 1000 milliseconds.
constexpr long long kMsPerDay = 86400000;

// Copying the bytes needs no alignment or matching type from the buffer. Its size becomes exactly
// that of T, which BindSlots then reports to the driver.
template <typename T>
void Store(ParameterSlot& slot, const T& value) {
  slot.buffer.resize(sizeof(T));
  std::memcpy(slot.buffer.data(), &value, sizeof(T));
}

// The buffer must hold at least sizeof(T) bytes, so T has to be the type the slot was stored or
// bound with.
template <typename T>
T Load(const ParameterSlot& slot) {
  T value;
  std::memcpy(&value, slot.buffer.data(), sizeof(T));
  return value;
}

SQL_TIMESTAMP_STRUCT ToTimestamp(base::TDateTime value) {
  const base::DateParts d = base::DecodeDate(value);
  const base::TimeParts t = base::DecodeTime(value);
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(d.year);
  ts.month = static_cast<SQLUSMALLINT>(d.month);
  ts.day = static_cast<SQLUSMALLINT>(d.day);
  ts.hour = static_cast<SQLUSMALLINT>(t.hour);
  ts.minute = static_cast<SQLUSMALLINT>(t.minute);
  ts.second = static_cast<SQLUSMALLINT>(t.second);
  // 123 ms becomes 123000000.
  ts.fraction = static_cast<SQLUINTEGER>(t.millisecond) * 1000000u;  // nanoseconds
  return ts;
}

// Before 30 December 1899 the fraction still counts forward from midnight, so it is
// subtracted from the (negative) day number.
base::TDateTime Combine(base::TDateTime days, long long ms_of_day) {
  // Rounding in MsOfDay can reach a whole day: 23:59:59.9996 gives 86400000, which becomes
  // midnight of the next day.
  if (ms_of_day >= kMsPerDay) {
    days += 1;
    ms_of_day -= kMsPerDay;
  }
  const double fraction = static_cast<double>(ms_of_day) / static_cast<double>(kMsPerDay);
  // With day -1 and 06:00 the fraction is 21600000 / 86400000 = 0.25 and the result -1.25, which
  // is 29 December 1899, 06:00. Adding would give -0.75, a moment of another day.
  return days < 0 ? days - fraction : days + fraction;
}

// Rounds to the nearest millisecond, halves upward: 499999 ns gives 0 and 500000 ns gives 1. The
// result may therefore equal a full day, which Combine carries over.
long long MsOfDay(unsigned hour, unsigned minute, unsigned second, unsigned long nanoseconds) {
  return ((hour * 60LL + minute) * 60LL + second) * 1000LL +
         static_cast<long long>((nanoseconds + 500000) / 1000000);
}

// THROWS base::EConvertError for a year outside 1..9999.
base::TDateTime FromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  return Combine(base::EncodeDate(ts.year, ts.month, ts.day),
                 MsOfDay(ts.hour, ts.minute, ts.second, ts.fraction));
}

// Null and empty values have no column type and come out as kUnknown; InputSlot binds them without
// looking at it.
ColumnType TypeOfKind(VariantKind kind) {
  switch (kind) {
    case VariantKind::kBoolean:
      return ColumnType::kBoolean;
    case VariantKind::kInteger:
      return ColumnType::kInteger;
    case VariantKind::kFloat:
      return ColumnType::kFloat;
    case VariantKind::kDateTime:
      return ColumnType::kDateTime;
    case VariantKind::kText:
      return ColumnType::kText;
    case VariantKind::kBytes:
      return ColumnType::kBytes;
    default:
      return ColumnType::kUnknown;
  }
}

// The SQL type a value of a column type is sent as when the server names none.
SQLSMALLINT DefaultSqlType(ColumnType type, const TextCodec& codec) {
  switch (type) {
    case ColumnType::kBoolean:
      return SQL_BIT;
    case ColumnType::kInteger:
      return SQL_BIGINT;
    case ColumnType::kFloat:
      return SQL_DOUBLE;
    case ColumnType::kDateTime:
      return SQL_TYPE_TIMESTAMP;
    case ColumnType::kBytes:
      return SQL_VARBINARY;
    default:
      return codec.Mode() == TextMode::kWide ? SQL_WVARCHAR : SQL_VARCHAR;
  }
}

void StoreText(ParameterSlot& slot, std::string_view ansi, std::size_t room_units,
               const TextCodec& codec) {
  // Sizes are taken after encoding, since the length can change: a euro sign is one byte in the
  // ANSI text and three in UTF-8.
  const std::string bytes = codec.EncodeData(ansi);
  const std::size_t units = bytes.size() / codec.UnitSize();
  // One unit more for the terminator that drivers write after an output text.
  slot.buffer.assign((std::max(units, room_units) + 1) * codec.UnitSize(), 0);
  std::memcpy(slot.buffer.data(), bytes.data(), bytes.size());
  slot.indicator = static_cast<SQLLEN>(bytes.size());
}

void StoreBytes(ParameterSlot& slot, const base::Bytes& bytes, std::size_t room) {
  // Never an empty buffer: a null pointer would read as a null value to some drivers.
  slot.buffer.assign(std::max<std::size_t>({bytes.size(), room, 1}), 0);
  if (!bytes.empty()) std::memcpy(slot.buffer.data(), bytes.data(), bytes.size());
  slot.indicator = static_cast<SQLLEN>(bytes.size());
}

// Stores a value converted to the slot's type. THROWS base::EVariantError.
void StoreAs(ParameterSlot& slot, const Variant& value, std::size_t room, const TextCodec& codec) {
  // Replaces the null mark that OutputSlot sets beforehand. Fixed-size values need no length;
  // StoreText and StoreBytes put theirs in place of the 0.
  slot.indicator = 0;
  switch (slot.type) {
    case ColumnType::kBoolean:
      Store<unsigned char>(slot, value.AsBoolean() ? 1 : 0);
      break;
    case ColumnType::kInteger:
      // Eight bytes, so a slot filled here must be bound as SQL_C_SBIGINT. InputSlot stores its
      // 32-bit integers itself for that reason.
      Store<SQLBIGINT>(slot, value.AsInt64());
      break;
    case ColumnType::kFloat:
      Store<double>(slot, value.AsFloat());
      break;
    case ColumnType::kDateTime:
      Store(slot, ToTimestamp(value.AsDateTime()));
      break;
    case ColumnType::kBytes:
      StoreBytes(slot, value.AsBytes(), room);
      break;
    case ColumnType::kText:
    case ColumnType::kUnknown:
      StoreText(slot, value.AsString(), room, codec);
      break;
  }
}

// Calls SQLGetData repeatedly, each call going on where the last one stopped, and joins the
// pieces. A null value gives nullopt, an empty one an empty string. The caller decodes the joined
// bytes, so a UTF-8 character cut between two pieces is whole again by then.
std::optional<std::string> ReadLong(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type,
                                    std::size_t terminator, const OdbcHandle& handle,
                                    const TextCodec& codec) {
  std::string out;
  char chunk[4096];
  // The driver ends each piece of text with a terminator inside the chunk, so a full piece carries
  // 4094 bytes of UTF-16, 4095 of UTF-8, or 4096 of binary data, which has no terminator.
  const SQLLEN room = static_cast<SQLLEN>(sizeof chunk - terminator);
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, c_type, chunk, sizeof chunk, &indicator);
    if (rc == SQL_NO_DATA) break;  // the previous piece was the last
    Check(rc, handle, codec, "Reading a column");
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The indicator tells what was left before this call, not what was delivered. A UTF-16 text of
    // 10000 bytes reports 10000, 5906 and 1812: two full pieces of 4094, then the rest. The size
    // is tested as well because SQL_SUCCESS_WITH_INFO can also carry a warning unrelated to
    // truncation.
    if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room)) {
      out.append(chunk, static_cast<std::size_t>(room));
      continue;
    }
    out.append(chunk, static_cast<std::size_t>(indicator));
    break;
  }
  return out;
}

// For C types of fixed size, which arrive in one call. The type T must match c_type, as the driver
// writes by c_type; a null leaves the value unset and is recognised by the indicator.
template <typename T>
std::optional<T> ReadFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type,
                           const OdbcHandle& handle, const TextCodec& codec) {
  T value{};
  SQLLEN indicator = 0;
  Check(SQLGetData(stmt, column, c_type, &value, sizeof value, &indicator), handle, codec,
        "Reading a column");
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return value;
}

// Both types are kept because kDateTime alone does not tell a time of day from a date, and
// ReadValue fetches the two differently.
struct ColumnReader {
  ColumnType type;
  SQLSMALLINT sql_type;
};

// The column type picks the C type, and the driver converts: every integer width arrives as 64
// bits. Text and unknown types leave the switch and are read as character data.
Variant ReadValue(const OdbcHandle& handle, SQLUSMALLINT column, const ColumnReader& reader,
                  const TextCodec& codec) {
  SQLHSTMT stmt = handle.Get();
  switch (reader.type) {
    case ColumnType::kBoolean: {
      const auto v = ReadFixed<unsigned char>(stmt, column, SQL_C_BIT, handle, codec);
      return v ? Variant(*v != 0) : Variant::Null();
    }
    case ColumnType::kInteger: {
      const auto v = ReadFixed<SQLBIGINT>(stmt, column, SQL_C_SBIGINT, handle, codec);
      return v ? Variant(static_cast<std::int64_t>(*v)) : Variant::Null();
    }
    case ColumnType::kFloat: {
      const auto v = ReadFixed<double>(stmt, column, SQL_C_DOUBLE, handle, codec);
      return v ? Variant(*v) : Variant::Null();
    }
    case ColumnType::kDateTime: {
      if (reader.sql_type == SQL_TYPE_TIME || reader.sql_type == SQL_TIME) {
        // Read as a timestamp, a time would take today's date.
        const auto t = ReadFixed<SQL_TIME_STRUCT>(stmt, column, SQL_C_TYPE_TIME, handle, codec);
        // Day 0 leaves just the fraction: 18:00:00 is 64800000 ms and gives 0.75.
        return t ? Variant::FromDateTime(Combine(0, MsOfDay(t->hour, t->minute, t->second, 0)))
                 : Variant::Null();
      }
      const auto ts =
          ReadFixed<SQL_TIMESTAMP_STRUCT>(stmt, column, SQL_C_TYPE_TIMESTAMP, handle, codec);
      return ts ? Variant::FromDateTime(FromTimestamp(*ts)) : Variant::Null();
    }
    case ColumnType::kBytes: {
      const auto v = ReadLong(stmt, column, SQL_C_BINARY, 0, handle, codec);
      return v ? Variant(base::Bytes(v->begin(), v->end())) : Variant::Null();
    }
    case ColumnType::kText:
    case ColumnType::kUnknown:
      break;
  }
  const auto v = ReadLong(stmt, column, codec.DataCType(), codec.UnitSize(), handle, codec);
  return v ? Variant(codec.DecodeData(*v)) : Variant::Null();
}

// Describes the columns once, then fetches to the end of the set. The values of a row are read
// from left to right, since many drivers let SQLGetData move only forward through the columns.
void ReadRows(const OdbcHandle& handle, SQLSMALLINT column_count, const TextCodec& codec,
              Result& result) {
  SQLHSTMT stmt = handle.Get();
  std::vector<ColumnReader> readers;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(column_count); ++c) {
    std::vector<SQLWCHAR> name(128);
    SQLSMALLINT length = 0, sql_type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    for (;;) {
      Check(SQLDescribeColW(stmt, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                            &sql_type, &size, &digits, &nullable),
            handle, codec, "Describing a column");
      // The length is that of the full name without terminator, even when the name was cut. A name
      // of 200 units does not fit in 128, so the buffer grows to 201 and the column is described
      // again; one of exactly 128 also needs the second pass, for its terminator.
      if (static_cast<std::size_t>(length) < name.size()) break;
      name.resize(static_cast<std::size_t>(length) + 1);
    }
    readers.push_back({ColumnTypeOf(sql_type), sql_type});
    result.columns.push_back({codec.FromDriver(name.data(), length), readers.back().type});
  }
  for (;;) {
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, handle, codec, "Fetching a row");
    Row row;
    row.reserve(readers.size());
    for (std::size_t c = 0; c < readers.size(); ++c) {
      // ODBC numbers result columns from 1.
      row.push_back(ReadValue(handle, static_cast<SQLUSMALLINT>(c + 1), readers[c], codec));
    }
    result.rows.push_back(std::move(row));
  }
}

}  // namespace

// Closing the cursor discards unread results but keeps the statement prepared, and does no harm
// when no cursor is open. Resetting the parameters removes the driver's pointers into slot buffers
// that are about to go away.
StatementReset::~StatementReset() {
  SQLFreeStmt(stmt_, SQL_CLOSE);
  SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
}

// Decides how ReadValue fetches a column. NUMERIC and DECIMAL count as floats and so arrive as
// double; a type not listed becomes kUnknown and is read as text.
ColumnType ColumnTypeOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return ColumnType::kText;
    case SQL_BIT:
      return ColumnType::kBoolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ColumnType::kInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return ColumnType::kFloat;
    case SQL_DATETIME:  // also SQL_DATE, the ODBC 2 code
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return ColumnType::kDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ColumnType::kBytes;
    default:
      return ColumnType::kUnknown;
  }
}

// The slot holds its own copy of the value, in the form its C type calls for. Nulls, 32-bit
// integers, texts and bytes return from inside the switch; the other kinds set their types there
// and are stored at the end. Such a slot is for sending: ReadSlot would load eight bytes for an
// integer that may occupy four.
ParameterSlot InputSlot(const Variant& value, const TextCodec& codec) {
  ParameterSlot slot;
  slot.io_type = SQL_PARAM_INPUT;
  slot.type = TypeOfKind(value.Kind());
  switch (value.Kind()) {
    case VariantKind::kEmpty:
    case VariantKind::kNull:
      slot.c_type = SQL_C_CHAR;
      slot.sql_type = SQL_VARCHAR;
      slot.column_size = 1;
      // One byte, so that the bound pointer is not null; the indicator is what makes the value
      // null.
      slot.buffer.assign(1, 0);
      slot.indicator = SQL_NULL_DATA;
      return slot;
    case VariantKind::kBoolean:
      slot.c_type = SQL_C_BIT;
      slot.sql_type = SQL_BIT;
      slot.column_size = 1;
      break;
    case VariantKind::kInteger: {
      const std::int64_t v = value.AsInt64();
      // 2147483647 still goes as INTEGER, 2147483648 as BIGINT. The column sizes, 10 and 19, are
      // the decimal digits of the two types.
      if (v >= std::numeric_limits<SQLINTEGER>::min() &&
          v <= std::numeric_limits<SQLINTEGER>::max()) {
        slot.c_type = SQL_C_SLONG;
        slot.sql_type = SQL_INTEGER;
        slot.column_size = 10;
        Store<SQLINTEGER>(slot, static_cast<SQLINTEGER>(v));
        slot.indicator = 0;
        return slot;
      }
      slot.c_type = SQL_C_SBIGINT;
      slot.sql_type = SQL_BIGINT;
      slot.column_size = 19;
      break;
    }
    case VariantKind::kFloat:
      slot.c_type = SQL_C_DOUBLE;
      slot.sql_type = SQL_DOUBLE;
      slot.column_size = 15;
      break;
    case VariantKind::kDateTime:
      slot.c_type = SQL_C_TYPE_TIMESTAMP;
      slot.sql_type = SQL_TYPE_TIMESTAMP;
      slot.column_size = 23;  // "yyyy-mm-dd hh:mm:ss.fff"
      slot.decimal_digits = 3;
      break;
    case VariantKind::kText: {
      slot.c_type = codec.DataCType();
      // Stored first, because the choice of SQL type and the column size depend on the encoded
      // length.
      StoreAs(slot, value, 0, codec);
      const std::size_t units = static_cast<std::size_t>(slot.indicator) / codec.UnitSize();
      const bool wide = codec.Mode() == TextMode::kWide;
      // Exactly 4000 units still go as VARCHAR or WVARCHAR; 4001 take the long type.
      const bool long_text = units > kMaxVarCharUnits;
      slot.sql_type = wide ? (long_text ? SQL_WLONGVARCHAR : SQL_WVARCHAR)
                           : (long_text ? SQL_LONGVARCHAR : SQL_VARCHAR);
      // An empty text would give a column size of 0, which drivers may reject, so it is declared
      // as 1 while its indicator stays 0.
      slot.column_size = std::max<std::size_t>(units, 1);
      return slot;
    }
    case VariantKind::kBytes: {
      slot.c_type = SQL_C_BINARY;
      StoreAs(slot, value, 0, codec);
      const std::size_t size = static_cast<std::size_t>(slot.indicator);
      // 8000 bytes remain VARBINARY, 8001 become LONGVARBINARY.
      slot.sql_type = size > kMaxVarBinaryBytes ? SQL_LONGVARBINARY : SQL_VARBINARY;
      slot.column_size = std::max<std::size_t>(size, 1);
      return slot;
    }
    default:
      throw base::EDatabaseError(std::string("A value of kind ") +
                                 base::VariantKindName(value.Kind()) +
                                 " cannot be bound to an ODBC parameter");
  }
  StoreAs(slot, value, 0, codec);
  return slot;
}

// Prepares a buffer large enough for what the server sends back, marks it null, and then puts in
// the input value if there is one. A null input pointer makes a pure output parameter; a clear
// value behind the pointer is sent as null.
ParameterSlot OutputSlot(const ProcedureParameter& parameter, const Variant* input,
                         const TextCodec& codec) {
  ParameterSlot slot;
  slot.io_type = input != nullptr ? SQL_PARAM_INPUT_OUTPUT : SQL_PARAM_OUTPUT;
  slot.type = parameter.type == ColumnType::kUnknown ? ColumnType::kText : parameter.type;
  // A data type of 0 means that none was given; the default then follows from the column type.
  slot.sql_type = parameter.data_type != 0 ? parameter.data_type : DefaultSqlType(slot.type, codec);
  slot.decimal_digits = parameter.decimal_digits;
  std::size_t room = 0;
  switch (slot.type) {
    case ColumnType::kBoolean:
      slot.c_type = SQL_C_BIT;
      Store<unsigned char>(slot, 0);
      break;
    case ColumnType::kInteger:
      slot.c_type = SQL_C_SBIGINT;
      Store<SQLBIGINT>(slot, 0);
      break;
    case ColumnType::kFloat:
      slot.c_type = SQL_C_DOUBLE;
      Store<double>(slot, 0);
      break;
    case ColumnType::kDateTime:
      slot.c_type = SQL_C_TYPE_TIMESTAMP;
      Store(slot, SQL_TIMESTAMP_STRUCT{});
      break;
    case ColumnType::kBytes:
    case ColumnType::kText:
    case ColumnType::kUnknown:
      slot.c_type = slot.type == ColumnType::kBytes ? SQL_C_BINARY : codec.DataCType();
      // A described size of 100 is taken as it is, 1000000 is cut to 65536, and 0 or less gives
      // 8000.
      room = parameter.column_size > 0
                 ? std::min(static_cast<std::size_t>(parameter.column_size), kMaxOutputSize)
                 : kDefaultOutputSize;
      if (slot.type == ColumnType::kBytes) {
        slot.buffer.assign(room, 0);
      } else {
        // The room is in units, so it is scaled to bytes, with one unit more for the terminator
        // the driver adds to a text.
        slot.buffer.assign((room + 1) * codec.UnitSize(), 0);
      }
      break;
  }
  // The described size is passed on uncut even where the buffer was capped. Fixed-size types have
  // no room of their own, so without a description they get 1.
  slot.column_size = parameter.column_size > 0 ? static_cast<SQLULEN>(parameter.column_size)
                                               : std::max<SQLULEN>(room, 1);
  slot.indicator = SQL_NULL_DATA;
  // Room is passed along so that a short input does not shrink the buffer: two units sent with
  // room for 100 still leave 101 for the answer. A longer input makes the buffer grow.
  if (input != nullptr && !input->IsClear()) StoreAs(slot, *input, room, codec);
  return slot;
}

// The driver keeps the addresses of each buffer and indicator and uses them at execution. Until
// the parameters are reset, the vector must not grow and no buffer may be resized.
void BindSlots(const OdbcHandle& stmt, std::vector<ParameterSlot>& slots, const TextCodec& codec) {
  for (std::size_t k = 0; k < slots.size(); ++k) {
    ParameterSlot& s = slots[k];
    // Markers are numbered from 1. The buffer size limits what the driver may write into an output
    // parameter.
    Check(SQLBindParameter(stmt.Get(), static_cast<SQLUSMALLINT>(k + 1), s.io_type, s.c_type,
                           s.sql_type, s.column_size, s.decimal_digits, s.buffer.data(),
                           static_cast<SQLLEN>(s.buffer.size()), &s.indicator),
          stmt, codec, "Binding a parameter");
  }
}

// For a slot made by OutputSlot, after the statement has run and its results have been read to the
// end, as ReadResults does: drivers may fill output parameters no earlier than that.
Variant ReadSlot(const ParameterSlot& slot, const TextCodec& codec) {
  if (slot.indicator == SQL_NULL_DATA) return Variant::Null();
  switch (slot.type) {
    case ColumnType::kBoolean:
      return Variant(Load<unsigned char>(slot) != 0);
    case ColumnType::kInteger:
      return Variant(static_cast<std::int64_t>(Load<SQLBIGINT>(slot)));
    case ColumnType::kFloat:
      return Variant(Load<double>(slot));
    case ColumnType::kDateTime:
      return Variant::FromDateTime(FromTimestamp(Load<SQL_TIMESTAMP_STRUCT>(slot)));
    case ColumnType::kBytes:
    case ColumnType::kText:
    case ColumnType::kUnknown:
      break;
  }
  const std::size_t terminator = slot.type == ColumnType::kBytes ? 0 : codec.UnitSize();
  // SQL_NO_TOTAL is negative, so it is tested before the cast to an unsigned size. A UTF-16 slot
  // with room for 100 has 202 bytes, 200 of them for data; an indicator of 240 means the value was
  // cut, and it is refused rather than returned short.
  if (slot.indicator == SQL_NO_TOTAL ||
      static_cast<std::size_t>(slot.indicator) > slot.buffer.size() - terminator) {
    throw base::EDatabaseError("An output parameter of the procedure is longer than the " +
                               std::to_string(slot.column_size) + " the server describes for it");
  }
  // The length comes from the indicator and not from a terminator, so null characters inside the
  // value survive.
  const std::string bytes(slot.buffer.begin(),
                          slot.buffer.begin() + static_cast<std::ptrdiff_t>(slot.indicator));
  if (slot.type == ColumnType::kBytes) return Variant(base::Bytes(bytes.begin(), bytes.end()));
  return Variant(codec.DecodeData(bytes));
}

// Walks through everything the statement produced. The first row set is kept and later ones are
// passed over, while the row counts of the other results are added up. The walk goes on to the end
// because errors of later statements in a batch come out of SQLMoreResults.
Result ReadResults(const OdbcHandle& stmt, const TextCodec& codec, bool no_data) {
  Result result;
  if (no_data) return result;
  bool have_rows = false;
  for (;;) {
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(stmt.Get(), &columns), stmt, codec, "Counting result columns");
    if (columns > 0) {
      if (!have_rows) ReadRows(stmt, columns, codec, result);
      have_rows = true;
    } else {
      SQLLEN count = 0;
      // Drivers report -1 when the count is not known, so just positive counts are added: 3, -1
      // and 2 make 5. A failed call is ignored, as the statement itself has succeeded.
      if (SQL_SUCCEEDED(SQLRowCount(stmt.Get(), &count)) && count > 0) {
        result.rows_affected += count;
      }
    }
    const SQLRETURN rc = SQLMoreResults(stmt.Get());
    if (rc == SQL_NO_DATA) break;
    Check(rc, stmt, codec, "Moving to the next result");
  }
  return result;
}

}  // namespace platform::drivers::odbc
