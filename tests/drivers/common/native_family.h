// The conformance suite's view of a native driver family: every test runs over both
// families (chosen by the product) on both engines, through the shared driver classes.
// Where the families differ, the tests ask the family (capability questions).
#pragma once

#include <memory>
#include <string>

#include "platform/drivers/common/da_connection.h"
#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/common/da_sql.h"
#include "platform/drivers/common/da_sql_monitor.h"
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/dbserver/product/product.h"

namespace platform::drivers::testing {

struct NativeFamily {
  dbserver::Product product;

  std::unique_ptr<TCustomDAConnection> NewConnection() const;
  std::unique_ptr<TCustomDADataSet> NewQuery(TCustomDAConnection& connection) const;
  std::unique_ptr<TCustomDASQL> NewSQL(TCustomDAConnection& connection) const;
  std::unique_ptr<TCustomDAStoredProc> NewStoredProc(TCustomDAConnection& connection) const;
  std::unique_ptr<TCustomDASQLMonitor> NewMonitor() const;

  // Points the connection at the engine locator with the family's own connect data
  // (Oracle: the connect string "user/password@server"; SQL Server: data source and user).
  void SetConnectData(TCustomDAConnection& connection, const std::string& locator,
                      const std::string& user, const std::string& password) const;
  // The native number of the family's refusal of connect data that name no server.
  int NoServerErrorCode() const;
  // A statement answering the server session's number.
  std::string SessionNumberQuery() const;
  // The native number of a primary key violation.
  int DuplicateKeyErrorCode() const;
  // How a procedure parameter is named by the server.
  std::string ProcedureParameterName(const std::string& name) const;
  // Whether integer columns can arrive as floating point (EnableIntegers).
  bool HasEnableIntegers() const { return product == dbserver::Product::kOracle; }
  void SetEnableIntegers(TCustomDAConnection& connection, bool value) const;
  // The class names of the family's connection and query.
  std::string ConnectionClassName() const;
  std::string QueryClassName() const;
  // Whether catching e as the family's own error class works.
  bool IsFamilyError(const std::exception& e) const;
};

}  // namespace platform::drivers::testing
