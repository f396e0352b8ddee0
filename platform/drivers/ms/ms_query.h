// The statement objects of the SQL Server kind, attached to a TMSConnection through
// Connection: TMSQuery (rows; da_dataset.h), TMSSQL (no rows; da_sql.h) and
// TMSStoredProc (procedures, whose parameters are named with "@" in front;
// da_stored_proc.h).
//
// Each is owned by its owner component and must not outlive its connection (or must be
// detached first: Connection := nullptr). One thread at a time.
#pragma once

#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/common/da_sql.h"
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/drivers/ms/ms_connection.h"

namespace platform::drivers {

class TMSQuery : public TCustomDADataSet {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TMSQuery() = default;
  TMSConnection* Connection() const { return static_cast<TMSConnection*>(DAConnection()); }
  // Closes the query first.
  void SetConnection(TMSConnection* connection) { SetDAConnection(connection); }
};

class TMSSQL : public TCustomDASQL {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TMSSQL() = default;
  TMSConnection* Connection() const { return static_cast<TMSConnection*>(DAConnection()); }
  void SetConnection(TMSConnection* connection) { SetDAConnection(connection); }
};

class TMSStoredProc : public TCustomDAStoredProc {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TMSStoredProc() = default;
  TMSConnection* Connection() const { return static_cast<TMSConnection*>(DAConnection()); }
  void SetConnection(TMSConnection* connection) { SetDAConnection(connection); }

 protected:
  // "{CALL NAME(:@A, :@B)}"
  std::string CallText(const std::string& name, const data::TParams& params) const override;
};

}  // namespace platform::drivers
