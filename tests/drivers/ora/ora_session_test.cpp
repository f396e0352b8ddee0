// The Oracle kind's connect string: "user/password@server", where the server text may
// itself be an engine locator holding "/" and "@".
#include <gtest/gtest.h>

#include "platform/drivers/ora/ora_session.h"

namespace platform::drivers {
namespace {

TEST(OraSessionTest, ConnectStringSplitsIntoUserPasswordAndServer) {
  struct Case {
    const char* text;
    const char* user;
    const char* password;
    const char* server;
  };
  const Case cases[] = {
      {"grade/senha@/srv/dados/vendas.db", "grade", "senha", "/srv/dados/vendas.db"},
      {"grade/senha@postgresql://adm@db.local:5432/vendas", "grade", "senha",
       "postgresql://adm@db.local:5432/vendas"},
      {"grade/se/nha@vendas.db", "grade", "se/nha", "vendas.db"},
      {"grade@vendas.db", "grade", "", "vendas.db"},
      {"grade/senha", "grade", "senha", ""},
      {"", "", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TOraSession s;
    s.SetConnectString(k.text);
    EXPECT_EQ(s.Username(), k.user);
    EXPECT_EQ(s.Password(), k.password);
    EXPECT_EQ(s.Server(), k.server);
    EXPECT_EQ(s.ConnectString(), k.text);
  }
}

TEST(OraSessionTest, AMalformedConnectStringIsRefusedAsAnUnresolvedServer) {
  TOraSession s;
  s.SetConnectString("grade-senha-vendas");
  try {
    s.Connect();
    ADD_FAILURE() << "connected";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), kOraUnresolvedServer);
    EXPECT_EQ(e.Message(), kOraUnresolvedServerMessage);
  }
  EXPECT_FALSE(s.Connected());
}

}  // namespace
}  // namespace platform::drivers
