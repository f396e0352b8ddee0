/*
 * Checks how a connection type text and a database text together select a TXDBType. Both are
 * compared exactly: "CORELAB" selects the CR types and "ORACLE" the Oracle types, while other
 * spellings and the empty text fall to ADO and MSSQL.
 */
#include "settings/server_type.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(ServerType, ComparesBothTextsExactly) {
  struct Case {
    const char* db_conn_type;
    const char* used_database;
    TXDBType expected;
  } cases[] = {
      {"CORELAB", "ORACLE", xdtCR_Oracle},
      {"CORELAB", "MSSQL", xdtCR_MSSQL},
      {"CORELAB", "Oracle", xdtCR_MSSQL},
      {"CORELAB", "", xdtCR_MSSQL},
      {"ADO", "ORACLE", xdtADO_Oracle},
      {"", "ORACLE", xdtADO_Oracle},
      {"corelab", "ORACLE", xdtADO_Oracle},
      {"ADO", "MSSQL", xdtADO_MSSQL},
      {"", "", xdtADO_MSSQL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerTypeFromValues(c.db_conn_type, c.used_database), c.expected)
        << c.db_conn_type << " " << c.used_database;
  }
  EXPECT_STREQ(ServerTypeName(xdtADO_MSSQL), "xdtADO_MSSQL");
  // Pins the number and the one-byte size, so reordering the enumeration or widening its
  // underlying type fails here.
  EXPECT_EQ(static_cast<int>(xdtADO_Oracle), 2);
  EXPECT_EQ(sizeof(TXDBType), 1u);
}

}  // namespace
}  // namespace settings
