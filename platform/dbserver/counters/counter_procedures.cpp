#include "platform/dbserver/counters/counter_procedures.h"

#include <cmath>

#include "platform/dbserver/counters/counter_error.h"

namespace platform::dbserver::counters {
namespace {

std::int64_t QuantityOf(const char* procedure, const base::Variant& quantity) {
  const std::string expected = std::string(procedure) +
                               ": P_QTDE must be a whole number from 1 to " +
                               std::to_string(kMaxQuantity);
  if (quantity.IsClear()) throw ECounterError(expected + ", not null");
  double value = 0;
  try {
    value = quantity.AsFloat();
  } catch (const base::Exception&) {
    throw ECounterError(expected + ", not \"" + quantity.AsString() + "\"");
  }
  // The range check comes first so that the conversion below is always defined.
  if (!(value >= 1 && value <= static_cast<double>(kMaxQuantity)) || std::trunc(value) != value) {
    throw ECounterError(expected + ", not " + base::FloatToStr(value));
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

const char* CounterProcedureName(CounterProcedure procedure) {
  return procedure == CounterProcedure::kNovoCodigoAlfa ? "NOVO_CODIGO_ALFA" : "NOVO_CODIGO";
}

std::string CallCounterProcedure(CounterProcedure procedure, CounterStore& store,
                                 CallerState caller, const base::Variant& counter_name,
                                 const base::Variant& quantity) {
  const char* name = CounterProcedureName(procedure);
  const std::string counter = counter_name.AsString();
  CheckCounterName(name, counter);
  const std::int64_t count = QuantityOf(name, quantity);
  if (caller.engine == EngineKind::kSqlite && caller.in_transaction) {
    throw ECounterError(std::string(name) +
                        " cannot draw while the session's own transaction is open on SQLite: "
                        "the draw commits on its own and would wait for that transaction's "
                        "write lock. Draw before the transaction begins");
  }
  if (procedure == CounterProcedure::kNovoCodigoAlfa) return store.DrawAlphanumeric(counter, count);
  return std::to_string(store.Draw(counter, count));
}

}  // namespace platform::dbserver::counters
