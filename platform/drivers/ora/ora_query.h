// The statement objects of the Oracle kind, attached to a TOraSession through Session:
// TOraQuery (rows; da_dataset.h), TOraSQL (no rows; da_sql.h) and TOraStoredProc
// (procedures; da_stored_proc.h). Integer columns arrive as floating-point fields when
// the session's EnableIntegers is off.
//
// Each is owned by its owner component and must not outlive its session (or must be
// detached first: Session := nullptr). One thread at a time.
#pragma once

#include "platform/drivers/common/da_dataset.h"
#include "platform/drivers/common/da_sql.h"
#include "platform/drivers/common/da_stored_proc.h"
#include "platform/drivers/ora/ora_session.h"

namespace platform::drivers {

class TOraQuery : public TCustomDADataSet {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TOraQuery() = default;
  TOraSession* Session() const { return static_cast<TOraSession*>(DAConnection()); }
  // Closes the query first.
  void SetSession(TOraSession* session) { SetDAConnection(session); }

 protected:
  bool IntegersAsFloat() const override;
};

class TOraSQL : public TCustomDASQL {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TOraSQL() = default;
  TOraSession* Session() const { return static_cast<TOraSession*>(DAConnection()); }
  void SetSession(TOraSession* session) { SetDAConnection(session); }
};

class TOraStoredProc : public TCustomDAStoredProc {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TOraStoredProc() = default;
  TOraSession* Session() const { return static_cast<TOraSession*>(DAConnection()); }
  void SetSession(TOraSession* session) { SetDAConnection(session); }

 protected:
  bool IntegersAsFloat() const override;
  // "begin NAME(:A, :B); end;"
  std::string CallText(const std::string& name, const data::TParams& params) const override;
};

}  // namespace platform::drivers
