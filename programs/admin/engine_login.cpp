/*
 * Vets the engine locator and produces the login that goes with it. EngineLogin refuses an empty
 * locator or one that LocatorHasPassword flags, and it does so even when no prompt was asked for.
 * With --password-prompt it then reads one line, holding an EchoOff for the duration of the read
 * if a person is typing at a terminal.
 */
#include "programs/admin/engine_login.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "platform/base/text.h"
#include "programs/admin/admin_commands.h"

namespace admin {
namespace {

using platform::base::LowerCase;

// Turns echo off on the terminal of standard input for as long as it lives.
class EchoOff {
 public:
  // Echo is cleared in a copy, so saved_ keeps the original settings for the destructor. If either
  // call fails, active_ stays false and nothing is restored. TCSAFLUSH also discards input typed
  // but not yet read.
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  // A copy would restore the terminal a second time, possibly while echo is still meant to be off.
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

bool LocatorHasPassword(std::string_view locator) {
  if (platform::dbserver::LocatorEngine(locator) != platform::dbserver::EngineKind::kPostgreSql) {
    return false;
  }
  const std::string uri = LowerCase(locator);
  const std::size_t authority = uri.find("://") + 3;
  const std::size_t authority_end = uri.find_first_of("/?", authority);
  const std::string_view host_part = std::string_view(uri).substr(
      authority,
      authority_end == std::string::npos ? std::string::npos : authority_end - authority);
  // A colon counts only before the last '@': "ann:pw@db" holds a password, whereas in
  // "ann@db:5432" or "db:5432" it introduces the port.
  const std::size_t at = host_part.rfind('@');
  if (at != std::string_view::npos && host_part.substr(0, at).find(':') != std::string_view::npos) {
    return true;
  }
  const std::size_t query = uri.find('?');
  if (query == std::string::npos) return false;
  // Steps from the '?' to each following '&' and compares what comes right after. In
  // "?user=a&password=b" the second step matches. A separator at the very end is fine, since
  // compare accepts a position equal to the length.
  for (std::size_t p = query; p != std::string::npos; p = uri.find('&', p + 1)) {
    if (uri.compare(p + 1, 9, "password=") == 0) return true;
  }
  return false;
}

platform::dbserver::Login EngineLogin(const CommandLine& line, std::istream& in,
                                      std::ostream& prompt) {
  const std::string& locator = *line.engine_locator;
  if (locator.empty()) throw ECommandError("the engine locator is empty");
  if (LocatorHasPassword(locator)) {
    throw ECommandError(
        "the engine locator holds a password, which the process list would show: leave it out "
        "and set PGPASSWORD, or give --password-prompt and type it");
  }
  platform::dbserver::Login login;
  if (!line.password_prompt) return login;
  // Both tests matter: a caller may pass another stream while standard input is a terminal, and
  // piped input should get neither a prompt nor terminal changes.
  const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO) == 1;
  std::string password;
  {
    // The inner scope ends echo suppression right after the read, also when the read throws. The
    // line break printed afterwards stands in for the Enter that was not echoed.
    std::optional<EchoOff> quiet;
    if (terminal) {
      prompt << "Password: " << std::flush;
      quiet.emplace();
    }
    if (!std::getline(in, password)) throw ECommandError("no password line on standard input");
  }
  if (terminal) prompt << "\n";
  // getline removes the '\n' only, so a line ending in CR LF would otherwise add a stray '\r' to
  // the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  login.password = password;  // as typed: libpq takes the bytes the server expects
  return login;
}

}  // namespace admin
