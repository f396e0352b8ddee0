/*
 * Runs SQL on a SQLite connection and turns its cells into Variants. A prepared statement can go
 * round Bind, Run and Reset many times; Reset has to come between a Run and the next Bind, because
 * SQLite refuses to bind a statement that was stepped and not reset. Run types a column from its
 * declaration, or from the values read when the declaration settles nothing. QueryText stands
 * apart: it prepares, steps and finalizes in one call and returns plain strings.
 */
#include <charconv>
#include <cstdio>
#include <set>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/engine/date_time_text.h"
#include "platform/dbserver/engine/sql_text.h"
#include "platform/dbserver/engine/sqlite/backend.h"

namespace platform::dbserver::sqlite {
namespace {

using base::Variant;
using base::VariantKind;

// The declared type of a column decides how its values read, by the same word tests
// SQLite uses for affinity, with date-time words first (SQLite would call them NUMERIC).
ColumnType TypeOfDeclaration(const char* declared) {
  if (declared == nullptr) return ColumnType::kUnknown;
  const std::string d = base::UpperCase(declared);
  const auto has = [&d](const char* word) { return d.find(word) != std::string::npos; };
  // The order matters, since the tests look for parts of words. TIMESTAMP stops here, BIGINT at
  // INT, VARCHAR(20) at CHAR, and DECIMAL(10,2) reaches DEC and reads as a float. BOOLEAN matches
  // nothing, so its column is settled from its values, like an expression.
  if (has("DATE") || has("TIME")) return ColumnType::kDateTime;
  if (has("INT")) return ColumnType::kInteger;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ColumnType::kText;
  if (has("BLOB")) return ColumnType::kBytes;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) {
    return ColumnType::kFloat;
  }
  return ColumnType::kUnknown;
}

std::string ColumnText(sqlite3_stmt* stmt, int i) {
  // The text is fetched before the byte count, because the fetch may convert the cell and the
  // count must be that of the converted UTF-8.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
  return base::Utf8ToAnsi(
      std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
}

base::Bytes ColumnBytes(sqlite3_stmt* stmt, int i) {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
  const int size = sqlite3_column_bytes(stmt, i);
  return data ? base::Bytes(data, data + size) : base::Bytes{};
}

// A value as its storage class gives it.
Variant NaturalValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return Variant(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
      return Variant(ColumnText(stmt, i));
    case SQLITE_BLOB:
      return Variant(ColumnBytes(stmt, i));
    default:
      return Variant::Null();
  }
}

// A value of a column with a declared type. SQLite lets any column hold any class; the
// class is converted where the type asks for it and nothing is lost.
Variant DeclaredValue(sqlite3_stmt* stmt, int i, const ColumnInfo& column) {
  // Read before any value is fetched: SQLite leaves the type undefined once a fetch has converted
  // the cell.
  const int storage = sqlite3_column_type(stmt, i);
  if (storage == SQLITE_NULL) return Variant::Null();
  switch (column.type) {
    case ColumnType::kFloat:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        return Variant(sqlite3_column_double(stmt, i));
      }
      break;
    case ColumnType::kText:
      if (storage != SQLITE_BLOB) return Variant(ColumnText(stmt, i));
      break;
    case ColumnType::kBytes:
      return Variant(ColumnBytes(stmt, i));
    case ColumnType::kDateTime: {
      base::TDateTime value;
      const std::string text = storage == SQLITE_TEXT ? ColumnText(stmt, i) : std::string();
      // SQLite has no storage class for date-times, so one must be text that ParseEngineDateTime
      // accepts; a number or a blob throws as well.
      if (storage != SQLITE_TEXT || !ParseEngineDateTime(text, value)) {
        throw base::EDatabaseError("Column " + column.name + " holds '" + ColumnText(stmt, i) +
                                   "', which is not a date-time");
      }
      return Variant::FromDateTime(value);
    }
    // Integer columns end up here and keep the storage class of each value, so a text in an INT
    // column is returned as text.
    default:
      break;
  }
  return NaturalValue(stmt, i);
}

// SQLite's own text for a number, for a column that mixes numbers with texts.
std::string NumberText(const Variant& v) {
  if (v.Kind() == VariantKind::kInteger) return std::to_string(v.AsInt64());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
  return buf;
}

// An expression column has no declared type; its values decide: floats when any value is
// a float among numbers, text when any is text.
void SettleExpressionColumn(Result& result, std::size_t c) {
  // The kinds found are ranked: bytes over text, text over float, float over integer. The values 1
  // and 2.5 become 1.0 and 2.5; 1, 'a' and 2.5 become '1', 'a' and '2.5'. Nulls set no flag, so a
  // column without rows or with nothing but nulls stays kUnknown.
  bool integer = false, real = false, text = false, bytes = false;
  for (const Row& row : result.rows) {
    switch (row[c].Kind()) {
      case VariantKind::kInteger:
        integer = true;
        break;
      case VariantKind::kFloat:
        real = true;
        break;
      case VariantKind::kText:
        text = true;
        break;
      case VariantKind::kBytes:
        bytes = true;
        break;
      default:
        break;
    }
  }
  ColumnType& type = result.columns[c].type;
  if (bytes) {
    type = ColumnType::kBytes;
  } else if (text) {
    type = ColumnType::kText;
    for (Row& row : result.rows) {
      const VariantKind k = row[c].Kind();
      if (k == VariantKind::kInteger || k == VariantKind::kFloat)
        row[c] = Variant(NumberText(row[c]));
    }
  } else if (real) {
    type = ColumnType::kFloat;
    for (Row& row : result.rows) {
      if (row[c].Kind() == VariantKind::kInteger) row[c] = Variant(row[c].AsFloat());
    }
  } else if (integer) {
    type = ColumnType::kInteger;
  }
}

// What follows one statement: blanks, comments and semicolons only, or another statement.
bool OnlyBlanksAndComments(std::string_view rest) {
  // For "; -- end" the loop runs out and the answer is true; for "; SELECT 2" it stops at the S
  // with false.
  for (std::size_t i = SkipBlanksAndComments(rest); i < rest.size();
       i = SkipBlanksAndComments(rest, i + 1)) {
    if (rest[i] != ';') return false;
  }
  return true;
}

}  // namespace

// Accepts exactly one statement, whose parameters are $1 to $n without a gap. The destructor does
// not run when a constructor throws, so the checks that fail after a successful prepare finalize
// stmt_ themselves.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
    : db_(db), target_(FindStatementTarget(sql)) {
  const std::string utf8 = base::AnsiToUtf8(sql);
  const char* tail = nullptr;
  // The flag tells SQLite that the statement will be kept and reused. SQLite leaves tail just
  // behind the first statement, where the search for a second one starts.
  const int rc = sqlite3_prepare_v3(db, utf8.data(), static_cast<int>(utf8.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
  if (rc != SQLITE_OK) RaiseSqliteError(db, CaptureFailure(db, rc), sql, nullptr);
  if (stmt_ == nullptr) throw base::EDatabaseError("The statement text holds no statement");
  const std::size_t used = static_cast<std::size_t>(tail - utf8.data());
  if (!OnlyBlanksAndComments(std::string_view(utf8).substr(used))) {
    sqlite3_finalize(stmt_);
    throw base::EDatabaseError("The statement text holds more than one statement");
  }
  const int count = sqlite3_bind_parameter_count(stmt_);
  // SQLite counts parameters from 1, so slot 0 is unused. A repeated name shares one index: for "a
  // = $2 AND b = $1 AND c = $2" slot 1 holds 2 and slot 2 holds 1.
  number_of_index_.assign(static_cast<std::size_t>(count) + 1, 0);
  std::set<int> numbers;
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt_, i);
    const std::string_view n = name ? name : "?";
    int number = 0;
    const auto [end, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), number);
    // The number must take up everything behind the $, which refuses $1a, $x and a number too
    // large for an int. A bare ? and forms such as ?1 or :a are refused too.
    if (n.size() < 2 || n[0] != '$' || ec != std::errc() || end != n.data() + n.size() ||
        number < 1) {
      sqlite3_finalize(stmt_);
      throw base::EDatabaseError("Parameter " + std::string(n) + " is not of the form $1, $2, ...");
    }
    number_of_index_[static_cast<std::size_t>(i)] = number;
    numbers.insert(number);
  }
  // The numbers are distinct and at least 1, so their count equals the largest exactly when none
  // is missing. With $1 and $3 the count is 2 and the largest 3, and the loop reports $2.
  value_count_ = numbers.empty() ? 0 : *numbers.rbegin();
  if (static_cast<int>(numbers.size()) != value_count_) {
    for (int k = 1; k <= value_count_; ++k) {
      if (!numbers.contains(k)) {
        sqlite3_finalize(stmt_);
        throw base::EDatabaseError("Parameter $" + std::to_string(k) +
                                   " does not occur in the statement text");
      }
    }
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::Bind(const std::vector<Variant>& values) {
  // Old values go first, so that a refused call cannot leave those of an earlier run in place.
  sqlite3_clear_bindings(stmt_);
  if (static_cast<int>(values.size()) != value_count_) {
    throw base::EDatabaseError("The statement takes " + std::to_string(value_count_) +
                               " parameter values, " + std::to_string(values.size()) + " given");
  }
  for (std::size_t i = 1; i < number_of_index_.size(); ++i) {
    const int index = static_cast<int>(i);
    const Variant& v = values[static_cast<std::size_t>(number_of_index_[i] - 1)];
    int rc = SQLITE_OK;
    switch (v.Kind()) {
      case VariantKind::kEmpty:
      case VariantKind::kNull:
        rc = sqlite3_bind_null(stmt_, index);
        break;
      case VariantKind::kInteger:
        rc = sqlite3_bind_int64(stmt_, index, v.AsInt64());
        break;
      case VariantKind::kFloat:
        rc = sqlite3_bind_double(stmt_, index, v.AsFloat());
        break;
      case VariantKind::kText: {
        const std::string utf8 = base::AnsiToUtf8(v.AsString());
        // The converted string dies at the end of this case, before the statement runs, so SQLite
        // is told to take its own copy.
        rc = sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      }
      case VariantKind::kDateTime: {
        const std::string text = DateTimeToEngineText(v.AsDateTime());
        rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      }
      case VariantKind::kBytes: {
        const base::Bytes& bytes = v.AsBytes();
        // An empty blob bound from a null pointer would be null.
        rc = bytes.empty()
                 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                 : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        break;
      }
      default:
        sqlite3_clear_bindings(stmt_);
        throw base::EDatabaseError(
            std::string("A value of kind ") + base::VariantKindName(v.Kind()) +
            " cannot be bound to parameter $" + std::to_string(number_of_index_[i]));
    }
    if (rc != SQLITE_OK) RaiseSqliteError(db_, CaptureFailure(db_, rc), {}, nullptr);
  }
}

// Appends rows to result, which should come in without any, because SettleExpressionColumn goes
// over all that are there. Returns SQLITE_DONE or the failing code, which is left to the caller; a
// cell that cannot be read as its declared type throws instead.
int SqliteStatement::Run(Result& result) {
  const int count = sqlite3_column_count(stmt_);
  result.columns.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ColumnInfo& column = result.columns[static_cast<std::size_t>(i)];
    const char* name = sqlite3_column_name(stmt_, i);
    column.name = base::Utf8ToAnsi(name ? name : "");
    column.type = TypeOfDeclaration(sqlite3_column_decltype(stmt_, i));
  }
  int rc;
  try {
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      Row& row = result.rows.emplace_back();
      row.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        const ColumnInfo& column = result.columns[static_cast<std::size_t>(i)];
        row.push_back(column.type == ColumnType::kUnknown ? NaturalValue(stmt_, i)
                                                          : DeclaredValue(stmt_, i, column));
      }
    }
  } catch (...) {
    // A statement left in mid-step would keep its read open on the connection.
    Reset();
    throw;
  }
  if (rc != SQLITE_DONE) {
    // The bindings stay, unlike after Reset, so the same values can be run again without another
    // Bind. Rows read before the failure remain in result.
    sqlite3_reset(stmt_);
    return rc;
  }
  // This waits for the last row, since a later value can change the type: 1 followed by 2.5 makes
  // a float column.
  for (int i = 0; i < count; ++i) {
    if (result.columns[static_cast<std::size_t>(i)].type == ColumnType::kUnknown) {
      SettleExpressionColumn(result, static_cast<std::size_t>(i));
    }
  }
  // sqlite3_changes64 still holds the count of the last write when this one wrote nothing.
  if (target_.verb != StatementVerb::kOther) result.rows_affected = sqlite3_changes64(db_);
  return rc;
}

void SqliteStatement::Reset() {
  // sqlite3_reset repeats the error of the last step, which Run has already returned, so its
  // result is ignored. It keeps the bindings, hence the separate call to clear them.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// Binds args as text to parameters 1, 2 and so on. Text goes in and out unconverted, without the
// ANSI step of SqliteStatement, and NULL comes back as an empty string.
std::vector<std::vector<std::string>> QueryText(sqlite3* db, std::string_view sql,
                                                const std::vector<std::string>& args) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) RaiseSqliteError(db, CaptureFailure(db, rc), {}, nullptr);
  for (std::size_t i = 0; i < args.size(); ++i) {
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  std::vector<std::vector<std::string>> rows;
  const int count = sqlite3_column_count(stmt);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < count; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      row.emplace_back(text ? text : "");
    }
  }
  if (rc != SQLITE_DONE) {
    // Captured before the finalize, which can change the error state the connection reports.
    const SqliteFailure failure = CaptureFailure(db, rc);
    sqlite3_finalize(stmt);
    RaiseSqliteError(db, failure, {}, nullptr);
  }
  sqlite3_finalize(stmt);
  return rows;
}

}  // namespace platform::dbserver::sqlite
