// The counter procedures as a caller of the database sees them: NOVO_CODIGO and
// NOVO_CODIGO_ALFA, each with the input P_CONTADOR (the counter name, text), the input
// P_QTDE (the quantity, a number) and the output P_SEQUENCIAL (the counter's new value as
// text). What a draw does is CounterStore's; this is the procedure boundary: values as the
// caller bound them, checked and converted, and the caller's session checked for a draw
// the engine could not keep apart from its transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/variant.h"
#include "platform/dbserver/counters/counter_store.h"

namespace platform::dbserver::counters {

enum class CounterProcedure : std::uint8_t { kNovoCodigo, kNovoCodigoAlfa };

// "NOVO_CODIGO" / "NOVO_CODIGO_ALFA".
const char* CounterProcedureName(CounterProcedure procedure);

inline constexpr const char* kCounterNameParam = "P_CONTADOR";
inline constexpr const char* kQuantityParam = "P_QTDE";
inline constexpr const char* kValueParam = "P_SEQUENCIAL";

// Where the caller of a procedure stands when it calls.
struct CallerState {
  EngineKind engine = EngineKind::kSqlite;
  bool in_transaction = false;
};

// Runs the procedure on `store` for `caller` and returns P_SEQUENCIAL. `counter_name` is
// read as text (null as empty); `quantity` must be a whole number from 1 to kMaxQuantity,
// given as a number or as text that reads as one.
// THROWS ECounterError for a bad name or quantity, and when the caller is inside a
// transaction on SQLite: that transaction holds the database's one write lock, so a draw
// that commits on its own could only wait for it; otherwise as CounterStore.
std::string CallCounterProcedure(CounterProcedure procedure, CounterStore& store,
                                 CallerState caller, const base::Variant& counter_name,
                                 const base::Variant& quantity);

}  // namespace platform::dbserver::counters
