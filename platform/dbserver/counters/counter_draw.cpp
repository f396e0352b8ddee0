#include "platform/dbserver/counters/counter_draw.h"

#include <cmath>
#include <limits>

#include "platform/dbserver/counters/alphanumeric_code.h"
#include "platform/dbserver/counters/counter_error.h"

namespace platform::dbserver::counters {
namespace {

using base::Variant;

// A missing row is inserted at the quantity; an existing one advances unless that would
// pass $3, in which case no row comes back. PostgreSQL's ON CONFLICT inserts, or locks
// and updates, atomically, also against a concurrent insert of the same name.
constexpr std::string_view kAdvanceNumeric =
    "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ($1, $2) "
    "ON CONFLICT (NMCONTADOR) DO UPDATE SET NRSEQUENCIAL = CONTADOR.NRSEQUENCIAL + $2 "
    "WHERE CONTADOR.NRSEQUENCIAL <= $3 "
    "RETURNING NRSEQUENCIAL";

// Makes sure the row exists and holds it (PostgreSQL: the row lock of the no-op update;
// SQLite: the write lock of the transaction) until the new code is written and committed.
constexpr std::string_view kLockAlphanumeric =
    "INSERT INTO CONTADOR (NMCONTADOR, NRSEQUENCIAL) VALUES ($1, 0) "
    "ON CONFLICT (NMCONTADOR) DO UPDATE SET NRSEQUENCIAL = CONTADOR.NRSEQUENCIAL "
    "RETURNING DSSEQUENCIALALFA";
constexpr std::string_view kStoreAlphanumeric =
    "UPDATE CONTADOR SET DSSEQUENCIALALFA = $2 WHERE NMCONTADOR = $1";

std::string QuantityRule(std::string_view procedure) {
  return std::string(procedure) + ": P_QTDE must be a whole number from 1 to " +
         std::to_string(kMaxQuantity);
}

}  // namespace

std::int64_t AdvanceNumericCounter(const EngineExecutor& execute, std::string_view name,
                                   std::int64_t quantity) {
  const std::int64_t highest_before = std::numeric_limits<std::int64_t>::max() - quantity;
  const Result result = execute(
      kAdvanceNumeric, {Variant(std::string(name)), Variant(quantity), Variant(highest_before)});
  if (result.rows.empty()) {
    throw ECounterError("NOVO_CODIGO: the counter " + std::string(name) +
                        " cannot advance any further");
  }
  return result.rows.at(0).at(0).AsInt64();
}

std::string AdvanceAlphanumericCounter(const EngineExecutor& execute, std::string_view name,
                                       std::int64_t quantity) {
  const Variant counter{std::string(name)};
  const Result locked = execute(kLockAlphanumeric, {counter});
  const std::string last = locked.rows.at(0).at(0).AsString();  // null reads as ""
  if (!last.empty() && !IsAlphanumericCode(last)) {
    throw ECounterError("NOVO_CODIGO_ALFA: the counter " + std::string(name) + " holds \"" + last +
                        "\", which is not a code of the digits 0-9 and A-Z");
  }
  std::string next = AdvanceAlphanumericCode(last, quantity);
  if (next.size() > kAlphanumericCodeWidth) {
    throw ECounterError("NOVO_CODIGO_ALFA: the counter " + std::string(name) +
                        " cannot advance any further");
  }
  execute(kStoreAlphanumeric, {counter, Variant(next)});
  return next;
}

void CheckCounterName(std::string_view procedure, std::string_view name) {
  if (name.empty()) {
    throw ECounterError(std::string(procedure) + ": P_CONTADOR, the counter name, is empty");
  }
  if (name.size() > kCounterNameWidth) {
    throw ECounterError(std::string(procedure) + ": the counter name \"" + std::string(name) +
                        "\" is longer than " + std::to_string(kCounterNameWidth) + " characters");
  }
}

void CheckQuantity(std::string_view procedure, std::int64_t quantity) {
  if (quantity < 1 || quantity > kMaxQuantity) {
    throw ECounterError(QuantityRule(procedure) + ", not " + std::to_string(quantity));
  }
}

std::int64_t QuantityOf(std::string_view procedure, const base::Variant& quantity) {
  if (quantity.IsClear()) throw ECounterError(QuantityRule(procedure) + ", not null");
  double value = 0;
  try {
    value = quantity.AsFloat();
  } catch (const base::Exception&) {
    throw ECounterError(QuantityRule(procedure) + ", not \"" + quantity.AsString() + "\"");
  }
  // The range check comes first so that the conversion below is always defined.
  if (!(value >= 1 && value <= static_cast<double>(kMaxQuantity)) || std::trunc(value) != value) {
    throw ECounterError(QuantityRule(procedure) + ", not " + base::FloatToStr(value));
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace platform::dbserver::counters
