/*
 * Maps two setting texts to one of four driver and dialect pairs, and a pair to its name.
 */
#include "settings/server_type.h"

namespace settings {

TXDBType ServerTypeFromValues(std::string_view db_conn_type, std::string_view used_database) {
  const bool oracle = used_database == "ORACLE";
  if (db_conn_type == "CORELAB") return oracle ? xdtCR_Oracle : xdtCR_MSSQL;
  return oracle ? xdtADO_Oracle : xdtADO_MSSQL;
}

const char* ServerTypeName(TXDBType type) {
  switch (type) {
    case xdtCR_Oracle:
      return "xdtCR_Oracle";
    case xdtCR_MSSQL:
      return "xdtCR_MSSQL";
    case xdtADO_Oracle:
      return "xdtADO_Oracle";
    case xdtADO_MSSQL:
      return "xdtADO_MSSQL";
  }
  // The switch has no default, so a compiler can warn about an enumerator without a name.
  return "?";
}

}  // namespace settings
