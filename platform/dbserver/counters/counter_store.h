// CounterStore: draws from the counters of CONTADOR (counter_draw.h) on an engine session of
// its own, opened on the first draw to the database of the locator and kept open. Every draw
// commits there by itself, so whatever becomes of any other session's transaction, a drawn
// value stays drawn and is never handed out again.
//
// This is the draw for a caller that holds a transaction of its own: on PostgreSQL the
// store draws beside it; on SQLite that transaction holds the database's one write lock, and
// the draw waits for it (up to the engine's busy time-out), so draw before it begins.
//
// One store belongs to one thread at a time; stores of the same database may draw at once,
// in one process or many.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dbserver/counters/counter_draw.h"
#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::counters {

class CounterStore {
 public:
  // Draws on a session of its own to the database of `locator` (see OpenSession), logged
  // in as `login`. Nothing is opened yet.
  CounterStore(std::string locator, Login login);
  ~CounterStore();
  CounterStore(const CounterStore&) = delete;
  CounterStore& operator=(const CounterStore&) = delete;

  // NOVO_CODIGO: the numeric counter's new value after `quantity` values.
  // THROWS ECounterError for a bad name or quantity (CheckCounterName, CheckQuantity), a
  // counter that cannot advance, or a private in-memory database, which no second session
  // can reach; EngineError when the engine refuses.
  std::int64_t Draw(std::string_view name, std::int64_t quantity);

  // NOVO_CODIGO_ALFA: the alphanumeric counter's new code after `quantity` places.
  // THROWS as Draw, and ECounterError for a stored code that is not alphanumeric.
  std::string DrawAlphanumeric(std::string_view name, std::int64_t quantity);

 private:
  Session& DrawSession();

  std::string locator_;
  Login login_;
  std::unique_ptr<Session> session_;  // never inside a transaction between calls
};

}  // namespace platform::dbserver::counters
