// CounterStore: draws values from the named counters of the table CONTADOR, for the
// counter procedures NOVO_CODIGO (numeric) and NOVO_CODIGO_ALFA (alphanumeric).
//
// A counter is one row a name. NRSEQUENCIAL is the last numeric value drawn and
// DSSEQUENCIALALFA the last alphanumeric one (null until its first draw): one name keeps
// two sequences that advance independently. A name without a row is created by its first
// draw, as if it had stood at 0, so its first value is 1 ("1").
//
// A draw of quantity q reserves the q values after the last one drawn and answers the
// highest of them, which is the counter's new value: the caller owns the block
// (value - q + 1 .. value). With q = 1 that is simply the next value.
//
// Every draw commits on the store's own engine session, opened on the first draw to the
// database of the locator and kept open: whatever becomes of the caller's transaction
// afterwards, a drawn value stays drawn and is never handed out again. Distinct values
// across sessions and processes come from the engine: on PostgreSQL the row of the
// counter is locked by the statement that advances it; on SQLite the draw holds the
// database's one write lock.
//
// One store belongs to one thread at a time; stores of the same database may draw at once,
// in one process or many.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::counters {

inline constexpr std::size_t kCounterNameWidth = 30;         // CONTADOR.NMCONTADOR
inline constexpr std::int64_t kMaxQuantity = 1'000'000'000;  // values reserved by one draw

class CounterStore {
 public:
  // Draws on a session of its own to the database of `locator` (see OpenSession), logged
  // in as `login`. Nothing is opened yet.
  CounterStore(std::string locator, Login login);
  ~CounterStore();
  CounterStore(const CounterStore&) = delete;
  CounterStore& operator=(const CounterStore&) = delete;

  // Advances the numeric counter `name` by `quantity` and returns its new value.
  // REQUIRES: 1 <= quantity <= kMaxQuantity; name not empty, at most kCounterNameWidth
  //           characters (CheckCounterName).
  // THROWS ECounterError when the counter would pass the largest 64-bit integer or the
  // database cannot hold a session of its own; EngineError when the engine refuses.
  std::int64_t Draw(std::string_view name, std::int64_t quantity);

  // Advances the alphanumeric counter `name` by `quantity` places (alphanumeric_code.h)
  // and returns its new code.
  // REQUIRES: as Draw.
  // THROWS ECounterError when the stored code is not alphanumeric or the new one would be
  // longer than kAlphanumericCodeWidth; otherwise as Draw.
  std::string DrawAlphanumeric(std::string_view name, std::int64_t quantity);

 private:
  Session& DrawSession();

  std::string locator_;
  Login login_;
  std::unique_ptr<Session> session_;  // never inside a transaction between calls
};

// THROWS ECounterError, naming `procedure`, when `name` cannot be a counter name.
void CheckCounterName(std::string_view procedure, std::string_view name);

// THROWS ECounterError, naming `procedure`, when `quantity` is outside 1..kMaxQuantity.
void CheckQuantity(std::string_view procedure, std::int64_t quantity);

}  // namespace platform::dbserver::counters
