// The counter procedures NOVO_CODIGO and NOVO_CODIGO_ALFA of the database stand-ins
// (procedure_table.h): inputs P_CONTADOR (the counter name, text) and P_QTDE (the quantity,
// a whole number from 1 to kMaxQuantity), output P_SEQUENCIAL (the counter's new value as
// text: digits, or the alphanumeric code). What a draw does is counter_draw.h's.
//
// A call runs on the caller's session, in the unit the stand-in gives the procedure: when
// the caller has no transaction open (the way the system calls them, from a connection of
// their own), that unit is the call's own and commits when the procedure returns, so the
// value stays drawn whatever the caller does next. Inside a caller's transaction the draw
// belongs to that transaction and goes back with its rollback; CounterStore draws beside
// such a transaction.
//
// A bad name or quantity, an exhausted or damaged counter fail the call with a message that
// names the procedure and the cause, which the stand-in reports as the product's error.
#pragma once

#include "platform/dbserver/product/procedure_table.h"

namespace platform::dbserver::counters {

// Adds both procedures, with the parameters of CounterProcedureParameters(), to `table`
// (replacing any of those names). Call once at start-up, before sessions call them.
void RegisterCounterProcedures(ProcedureTable& table = StandardProcedures());

}  // namespace platform::dbserver::counters
