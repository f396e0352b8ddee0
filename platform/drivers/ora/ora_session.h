// TOraSession: a connection of the Oracle kind to the Oracle stand-in.
//
// Connect data: Username, Password and Server, or the connect string
// "user/password@server" that carries all three (README.md: what a server names). The
// connect string splits at its first "@" and its user part at the first "/", so a
// password may hold "/" but not "@", and the server text may hold both.
//
// Options: EnableIntegers (true in a new session): integer columns arrive as integer
// fields; false: as floating-point fields. The other options and the pooling are those
// of every native connection (da_connection.h).
//
// Owned by its owner component; one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/common/da_connection.h"
#include "platform/drivers/ora/ora_error.h"

namespace platform::drivers {

struct TOraSessionOptions : TDAConnectionOptions {
  bool EnableIntegers = true;
};

class TOraSession : public TCustomDAConnection {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TOraSession();

  // "user/password@server" (only the parts that are set).
  std::string ConnectString() const override;
  // Sets Username, Password and Server from the text; a part the text lacks becomes empty.
  void SetConnectString(std::string_view text) override;

  TOraSessionOptions& Options();
  const TOraSessionOptions& Options() const;

 protected:
  std::string Locator() const override { return Server(); }
  // THROWS EOraError ORA-12154 when no server is named.
  void CheckConnectData() override;
  std::string TraceConnectText() const override;
  [[noreturn]] void Raise(int error_code, std::string message,
                          component::TComponent* who) const override;
};

}  // namespace platform::drivers
