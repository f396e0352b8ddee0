/*
 * Gives the shared connection class its Oracle parts: the options type, the connect string in both
 * directions, the check made on the connect data and the exception type. The connect string is not
 * stored; it is put together from, and split into, Username, Password and Server.
 */
#include "platform/drivers/ora/ora_session.h"
#include "platform/component/class_builder.h"

#include "platform/drivers/common/connect_text.h"

namespace platform::drivers {

TOraSession::TOraSession()
    : TCustomDAConnection(dbserver::Product::kOracle, std::make_unique<TOraSessionOptions>()) {}

// The cast holds because the constructor hands the base a TOraSessionOptions.
TOraSessionOptions& TOraSession::Options() {
  return static_cast<TOraSessionOptions&>(TCustomDAConnection::Options());
}

const TOraSessionOptions& TOraSession::Options() const {
  return static_cast<const TOraSessionOptions&>(TCustomDAConnection::Options());
}

std::string TOraSession::ConnectString() const {
  std::string text = Username();
  if (!Password().empty()) text += "/" + Password();
  if (!Server().empty()) text += "@" + Server();
  return text;
}

void TOraSession::SetConnectString(std::string_view text) {
  // "user/a/b@h@i" gives user "user", password "a/b" and server "h@i". Without "@", find returns
  // npos and substr(0, npos) takes the whole text as the login.
  const std::size_t at = text.find('@');
  const std::string_view login = text.substr(0, at);
  const std::size_t slash = login.find('/');
  SetUsername(std::string(login.substr(0, slash)));
  SetPassword(slash == std::string_view::npos ? std::string()
                                              : std::string(login.substr(slash + 1)));
  SetServer(at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1)));
}

void TOraSession::CheckConnectData() {
  if (Server().empty()) Fail(kOraUnresolvedServer, kOraUnresolvedServerMessage, this);
}

std::string TOraSession::TraceConnectText() const {
  // The password is left out, and the server text passes through BlankUriPassword, since it may
  // carry one of its own.
  return Username() + "@" + BlankUriPassword(Server());
}

void TOraSession::Raise(int error_code, std::string message, component::TComponent* who) const {
  throw EOraError(error_code, std::move(message), who);
}

const component::TClassInfo& TOraSession::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TOraSession, TCustomDAConnection>(
      "TOraSession", [](component::ClassBuilder<TOraSession>&) {});
  return info;
}

}  // namespace platform::drivers
