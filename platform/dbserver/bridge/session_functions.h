// The engine functions that stand for the products' session values and checks. Translated
// texts call them by the names below; the session layer must provide them on every
// connection: on SQLite as application-defined functions (sqlite3_create_function), on
// PostgreSQL as functions in the schema kPostgresFunctionSchema. All take no arguments.
//
//   product construct        SQLite               PostgreSQL                returns
//   USERENV('SESSIONID')     ora_sessionid()      bridge.ora_sessionid()    the session's audit id
//   (number) SYSDATE                  ora_sysdate()        bridge.ora_sysdate()      local
//   date-time now, whole seconds
//   @@SPID                   mss_spid()           bridge.mss_spid()         the session id (number)
//   GETDATE()                mss_getdate()        bridge.mss_getdate()      local date-time now
//   scalar subquery, Oracle  ora_too_many_rows()  (engine raises 21000)     never: raises ORA-01427
//   scalar subquery, SQL Srv mss_too_many_rows()  (engine raises 21000)     never: raises error 512
//
// Date-times are returned in the engine's date-time representation of the schema (the same
// form the session binds date parameters in), so that they compare with stored columns.
// The two *_too_many_rows functions fail the statement with the product's message: SQLite
// returns one arbitrary row where both products raise an error (see the printer).
#pragma once

#include <cstdint>

#include "platform/dbserver/bridge/dialect.h"

namespace platform::dbserver::bridge {

inline constexpr const char* kPostgresFunctionSchema = "bridge";

enum class SessionFunction : std::uint8_t {
  kOraSessionId,
  kOraSysdate,
  kMssSpid,
  kMssGetDate,
  kOraTooManyRows,
  kMssTooManyRows,
};

struct SessionFunctionInfo {
  SessionFunction function;
  const char* product_construct;
  const char* sqlite_name;
  const char* postgres_name;  // null where the engine itself behaves as the product does
};

// The whole table, in the order of the enumeration.
const SessionFunctionInfo* SessionFunctionTable(int* count);
const SessionFunctionInfo& SessionFunctionInfoOf(SessionFunction function);

}  // namespace platform::dbserver::bridge
