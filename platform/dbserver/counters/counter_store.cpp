#include "platform/dbserver/counters/counter_store.h"

#include <limits>
#include <utility>

#include "platform/base/text.h"
#include "platform/dbserver/counters/alphanumeric_code.h"
#include "platform/dbserver/counters/counter_error.h"

namespace platform::dbserver::counters {
namespace {

using base::Variant;

// One statement, so one committed unit outside a transaction. A missing row is inserted at
// the quantity; an existing one advances unless that would pass $3, in which case no row
// comes back. PostgreSQL's ON CONFLICT inserts or locks and updates atomically, also
// against a concurrent insert of the same name.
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

// A second SQLite connection to these opens another, empty database.
bool IsPrivateSqliteDatabase(std::string_view locator) {
  return locator.empty() || locator == ":memory:" ||
         (base::LowerCase(locator).find("mode=memory") != std::string::npos &&
          base::LowerCase(locator).find("cache=shared") == std::string::npos);
}

}  // namespace

CounterStore::CounterStore(std::string locator, Login login)
    : locator_(std::move(locator)), login_(std::move(login)) {}

CounterStore::~CounterStore() = default;

Session& CounterStore::DrawSession() {
  if (!session_) {
    if (LocatorEngine(locator_) == EngineKind::kSqlite && IsPrivateSqliteDatabase(locator_)) {
      throw ECounterError(
          "Counters cannot be drawn in a private in-memory database: the draw commits on a "
          "session of its own, which must reach the same database");
    }
    session_ = OpenSession(locator_, login_);
  }
  return *session_;
}

std::int64_t CounterStore::Draw(std::string_view name, std::int64_t quantity) {
  CheckCounterName("NOVO_CODIGO", name);
  CheckQuantity("NOVO_CODIGO", quantity);
  const std::int64_t highest_before = std::numeric_limits<std::int64_t>::max() - quantity;
  const Result result = DrawSession().Execute(
      kAdvanceNumeric, {Variant(std::string(name)), Variant(quantity), Variant(highest_before)});
  if (result.rows.empty()) {
    throw ECounterError("NOVO_CODIGO: the counter " + std::string(name) +
                        " cannot advance any further");
  }
  return result.rows.at(0).at(0).AsInt64();
}

std::string CounterStore::DrawAlphanumeric(std::string_view name, std::int64_t quantity) {
  CheckCounterName("NOVO_CODIGO_ALFA", name);
  CheckQuantity("NOVO_CODIGO_ALFA", quantity);
  Session& session = DrawSession();
  const Variant counter{std::string(name)};
  session.Begin();
  try {
    const Result locked = session.Execute(kLockAlphanumeric, {counter});
    const std::string last = locked.rows.at(0).at(0).AsString();  // null reads as ""
    if (!last.empty() && !IsAlphanumericCode(last)) {
      throw ECounterError("NOVO_CODIGO_ALFA: the counter " + std::string(name) + " holds \"" +
                          last + "\", which is not a code of the digits 0-9 and A-Z");
    }
    std::string next = AdvanceAlphanumericCode(last, quantity);
    if (next.size() > kAlphanumericCodeWidth) {
      throw ECounterError("NOVO_CODIGO_ALFA: the counter " + std::string(name) +
                          " cannot advance any further");
    }
    session.Execute(kStoreAlphanumeric, {counter, Variant(next)});
    session.Commit();
    return next;
  } catch (...) {
    // Closing the session rolls the draw back without a second failure to report.
    if (session.InTransaction()) session_.reset();
    throw;
  }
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
    throw ECounterError(std::string(procedure) + ": P_QTDE must be a whole number from 1 to " +
                        std::to_string(kMaxQuantity) + ", not " + std::to_string(quantity));
  }
}

}  // namespace platform::dbserver::counters
