// The SQL Server kind's connect data: the "Key=Value;" connect string, and how a data
// source and a catalogue name an engine database.
#include <gtest/gtest.h>

#include "platform/drivers/ms/ms_connection.h"

namespace platform::drivers {
namespace {

TEST(MSConnectionTest, ConnectStringSetsTheConnectData) {
  TMSConnection c;
  c.SetConnectString(
      "Provider=SQLOLEDB.1; Data Source=/srv/dados;Initial Catalog=VENDAS;User ID=grade;"
      "Password=senha;Persist Security Info=True");
  EXPECT_EQ(c.Server(), "/srv/dados");
  EXPECT_EQ(c.Database(), "VENDAS");
  EXPECT_EQ(c.Username(), "grade");
  EXPECT_EQ(c.Password(), "senha");
  // Emptying it (as the data-access layer does) keeps the connect data.
  c.SetConnectString("");
  EXPECT_EQ(c.Server(), "/srv/dados");
}

TEST(MSConnectionTest, DataSourceAndCatalogueNameTheEngineDatabase) {
  struct Case {
    const char* server;
    const char* database;
    const char* locator;
  };
  const Case cases[] = {
      {"/srv/dados/vendas.db", "", "/srv/dados/vendas.db"},
      {"/srv/dados", "VENDAS", "/srv/dados/VENDAS.db"},
      {"postgresql://db.local:5432", "vendas", "postgresql://db.local:5432/vendas"},
      {"postgresql://db.local:5432/outra?sslmode=require", "vendas",
       "postgresql://db.local:5432/vendas?sslmode=require"},
      {"postgresql://db.local/outra", "", "postgresql://db.local/outra"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.server) + " + " + k.database);
    EXPECT_EQ(TMSConnection::LocatorOf(k.server, k.database), k.locator);
  }
}

TEST(MSConnectionTest, AMalformedConnectStringFailsTheConnect) {
  TMSConnection c;
  c.SetConnectString("Data Source=/srv/dados;grade");
  try {
    c.Connect();
    ADD_FAILURE() << "connected";
  } catch (const EMSError& e) {
    EXPECT_NE(e.Message().find("'grade'"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(c.Connected());
}

}  // namespace
}  // namespace platform::drivers
