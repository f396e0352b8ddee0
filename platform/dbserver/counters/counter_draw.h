// The statements that advance a counter of the table CONTADOR, run through any executor of
// engine text: the counter store's own session, or the session a procedure call runs on.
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
// Two draws never meet halfway: on PostgreSQL the statement that advances a counter holds
// its row locked until the unit commits, also against a concurrent first draw of the same
// name; on SQLite the unit holds the database's one write lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver::counters {

inline constexpr std::size_t kCounterNameWidth = 30;         // CONTADOR.NMCONTADOR
inline constexpr std::int64_t kMaxQuantity = 1'000'000'000;  // values reserved by one draw

// Runs one statement of engine text with values for $1..$n (Session::Execute).
using EngineExecutor =
    std::function<Result(std::string_view sql, const std::vector<base::Variant>& values)>;

// Advances the numeric counter `name` by `quantity` with one statement and returns its new
// value. The draw is as durable as the unit the statement runs in.
// REQUIRES: CheckCounterName(name) and CheckQuantity(quantity) pass.
// THROWS ECounterError when the counter would pass the largest 64-bit integer; what the
// executor throws otherwise.
std::int64_t AdvanceNumericCounter(const EngineExecutor& execute, std::string_view name,
                                   std::int64_t quantity);

// Advances the alphanumeric counter `name` by `quantity` places (alphanumeric_code.h) and
// returns its new code.
// REQUIRES: as AdvanceNumericCounter, and a transaction open on the executor's session:
//           the code is read and written by two statements.
// THROWS ECounterError when the stored code is not alphanumeric or the new one would be
// longer than kAlphanumericCodeWidth (the counter then stays as it was).
std::string AdvanceAlphanumericCounter(const EngineExecutor& execute, std::string_view name,
                                       std::int64_t quantity);

// THROWS ECounterError, naming `procedure`, when `name` cannot be a counter name.
void CheckCounterName(std::string_view procedure, std::string_view name);

// THROWS ECounterError, naming `procedure`, when `quantity` is outside 1..kMaxQuantity.
void CheckQuantity(std::string_view procedure, std::int64_t quantity);

// A quantity as a caller binds it: a whole number from 1 to kMaxQuantity, given as a number
// or as text that reads as one.
// THROWS ECounterError, naming `procedure`, for anything else (null included).
std::int64_t QuantityOf(std::string_view procedure, const base::Variant& quantity);

}  // namespace platform::dbserver::counters
