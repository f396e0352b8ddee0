// The server type: which driver family and which SQL dialect a connection uses, derived
// from the settings DBConnType and UsedDatabase of its connection id. The data-access layer
// stores it in one byte; the ordinals are fixed.
#pragma once

#include <cstdint>
#include <string_view>

namespace settings {

enum TXDBType : std::uint8_t {
  xdtCR_Oracle = 0,
  xdtCR_MSSQL = 1,
  xdtADO_Oracle = 2,
  xdtADO_MSSQL = 3,
};

// The rule, on the two texts as the settings give them, compared exactly (case included):
// "CORELAB" picks the native driver kinds, anything else ADO; "ORACLE" picks Oracle,
// anything else (empty included) SQL Server.
TXDBType ServerTypeFromValues(std::string_view db_conn_type, std::string_view used_database);

// "xdtCR_Oracle", ...; "?" for a byte outside the enumeration.
const char* ServerTypeName(TXDBType type);

}  // namespace settings
