/*
 * Holds the constant table that ties each session function to its product construct and its engine
 * names, and hands it out whole or entry by entry.
 */
#include "platform/dbserver/bridge/session_functions.h"

#include <iterator>

namespace platform::dbserver::bridge {
namespace {

constexpr SessionFunctionInfo kTable[] = {
    {SessionFunction::kOraSessionId, "USERENV('SESSIONID')", "ora_sessionid",
     "bridge.ora_sessionid"},
    {SessionFunction::kOraSysdate, "SYSDATE", "ora_sysdate", "bridge.ora_sysdate"},
    {SessionFunction::kMssSpid, "@@SPID", "mss_spid", "bridge.mss_spid"},
    {SessionFunction::kMssGetDate, "GETDATE()", "mss_getdate", "bridge.mss_getdate"},
    {SessionFunction::kOraTooManyRows, "single-row subquery", "ora_too_many_rows", nullptr},
    {SessionFunction::kMssTooManyRows, "single-row subquery", "mss_too_many_rows", nullptr},
};

}  // namespace

const SessionFunctionInfo* SessionFunctionTable(int* count) {
  *count = static_cast<int>(std::size(kTable));
  return kTable;
}

const SessionFunctionInfo& SessionFunctionInfoOf(SessionFunction function) {
  // Indexes with the enumerator's value, so a row out of the enumeration's order would silently
  // yield another function's names.
  return kTable[static_cast<int>(function)];
}

}  // namespace platform::dbserver::bridge
