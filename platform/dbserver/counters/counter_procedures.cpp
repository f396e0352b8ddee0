/*
 * Binds the two counter procedures to the draw functions. Each body reads the name and quantity
 * from the call, checks them, and draws through an executor that forwards its statements to the
 * same call, so the draw belongs to the call's unit. An exception from a check or a draw leaves
 * the body before P_SEQUENCIAL is set.
 */
#include "platform/dbserver/counters/counter_procedures.h"

#include <string>

#include "platform/dbserver/counters/counter_draw.h"

namespace platform::dbserver::counters {
namespace {

void DrawNumeric(ProcedureCall& call) {
  const std::string counter = call.Input("P_CONTADOR").AsString();  // null reads as ""
  CheckCounterName(kNovoCodigo, counter);
  // Converts and range-checks in one step, so no statement runs for a bad quantity.
  const std::int64_t quantity = QuantityOf(kNovoCodigo, call.Input("P_QTDE"));
  const EngineExecutor execute = [&call](std::string_view sql,
                                         const std::vector<base::Variant>& values) {
    return call.Execute(sql, values);
  };
  // P_SEQUENCIAL is text for both procedures, so the integer is written out as digits.
  call.SetOutput("P_SEQUENCIAL", std::to_string(AdvanceNumericCounter(execute, counter, quantity)));
}

void DrawAlphanumeric(ProcedureCall& call) {
  const std::string counter = call.Input("P_CONTADOR").AsString();
  CheckCounterName(kNovoCodigoAlfa, counter);
  const std::int64_t quantity = QuantityOf(kNovoCodigoAlfa, call.Input("P_QTDE"));
  const EngineExecutor execute = [&call](std::string_view sql,
                                         const std::vector<base::Variant>& values) {
    return call.Execute(sql, values);
  };
  // The body runs inside a transaction (the call's or the caller's), as the two statements
  // of an alphanumeric draw need.
  call.SetOutput("P_SEQUENCIAL", AdvanceAlphanumericCounter(execute, counter, quantity));
}

}  // namespace

void RegisterCounterProcedures(ProcedureTable& table) {
  table.Register({kNovoCodigo, CounterProcedureParameters(), DrawNumeric});
  table.Register({kNovoCodigoAlfa, CounterProcedureParameters(), DrawAlphanumeric});
}

}  // namespace platform::dbserver::counters
