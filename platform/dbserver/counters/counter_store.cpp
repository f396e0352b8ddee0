/*
 * Draws counter values on a session that is opened on demand and kept for later calls. Both draws
 * check their arguments first, so a bad name or quantity never opens a connection. The numeric
 * draw relies on its single statement committing by itself, while the alphanumeric one wraps its
 * read and write in an explicit transaction.
 */
#include "platform/dbserver/counters/counter_store.h"

#include <utility>

#include "platform/base/text.h"
#include "platform/dbserver/counters/counter_error.h"

namespace platform::dbserver::counters {
namespace {

// A second SQLite connection to these opens another, empty database.
bool IsPrivateSqliteDatabase(std::string_view locator) {
  // Lower case serves the URI parameters only; ":memory:" is compared as written. A locator with
  // both mode=memory and cache=shared does not count as private.
  const std::string lower = base::LowerCase(locator);
  return locator.empty() || locator == ":memory:" ||
         (lower.find("mode=memory") != std::string::npos &&
          lower.find("cache=shared") == std::string::npos);
}

EngineExecutor ExecutorOf(Session& session) {
  return [&session](std::string_view sql, const std::vector<base::Variant>& values) {
    return session.Execute(sql, values);
  };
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
    // If opening throws, session_ stays empty and the next draw tries again.
    session_ = OpenSession(locator_, login_);
  }
  return *session_;
}

std::int64_t CounterStore::Draw(std::string_view name, std::int64_t quantity) {
  CheckCounterName("NOVO_CODIGO", name);
  CheckQuantity("NOVO_CODIGO", quantity);
  // One statement outside a transaction: a unit that commits by itself.
  return AdvanceNumericCounter(ExecutorOf(DrawSession()), name, quantity);
}

std::string CounterStore::DrawAlphanumeric(std::string_view name, std::int64_t quantity) {
  CheckCounterName("NOVO_CODIGO_ALFA", name);
  CheckQuantity("NOVO_CODIGO_ALFA", quantity);
  Session& session = DrawSession();
  session.Begin();
  try {
    std::string code = AdvanceAlphanumericCounter(ExecutorOf(session), name, quantity);
    // The code is returned only after the commit. A failed commit has already rolled back, so the
    // session is then kept for the next draw.
    session.Commit();
    return code;
  } catch (...) {
    // Closing the session rolls the draw back without a second failure to report.
    if (session.InTransaction()) session_.reset();
    throw;
  }
}

}  // namespace platform::dbserver::counters
