// TMSConnection: a connection of the SQL Server kind to the SQL Server stand-in.
//
// Connect data: Server (the data source), Database (the catalogue), Username and Password
// (README.md: what a data source and a catalogue name). The connect string is the
// "Key=Value;..." form: "Data Source" (or "Server"), "Initial Catalog" (or "Database"),
// "User ID" (or "UID") and "Password" (or "PWD") set the properties of the same meaning;
// other keys ("Provider", ...) are accepted and ignored. An empty connect string changes
// nothing; one that is not of that form fails the next connect.
//
// Owned by its owner component; one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/common/da_connection.h"
#include "platform/drivers/ms/ms_error.h"

namespace platform::drivers {

class TMSConnection : public TCustomDAConnection {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TMSConnection();

  const std::string& Database() const { return database_; }
  void SetDatabase(std::string value) { database_ = std::move(value); }

  // The text last assigned.
  std::string ConnectString() const override { return connect_string_; }
  void SetConnectString(std::string_view text) override;

  // Where a data source and catalogue live: the data source itself without a catalogue;
  // a postgresql:// URI with the catalogue as its database; else a folder holding the
  // catalogue file "<catalogue>.db".
  static std::string LocatorOf(const std::string& server, const std::string& database);

 protected:
  std::string Locator() const override { return LocatorOf(Server(), database_); }
  // THROWS EMSError 17 without a data source, and for a malformed connect string.
  void CheckConnectData() override;
  std::string TraceConnectText() const override;
  [[noreturn]] void Raise(int error_code, std::string message,
                          component::TComponent* who) const override;

 private:
  std::string database_;
  std::string connect_string_;
  std::string connect_string_error_;  // why the last connect string was refused
};

}  // namespace platform::drivers
