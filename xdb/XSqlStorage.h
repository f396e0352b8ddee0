// TXSqlStorage: a statement written twice, once per SQL dialect, and installed into the
// query and commands it is linked to in the dialect of each one's connection.
//
// Twelve owned statement lists, addressed by index 1 to 12 (SQLORACLE, InsertCmdORA,
// UpdateCmdORA, DeleteCmdORA, SQLMSSQL, InsertCmdMSSQL, UpdateCmdMSSQL, DeleteCmdMSSQL,
// SQLOTHER, InsertCmdOTHER, UpdateCmdOTHER, DeleteCmdOTHER). A link (XQuery, XCmdInsert,
// XCmdUpdate, XCmdDelete) receives its text when it is assigned (outside a design
// environment) and again on every RefreshDialect, the message kRefreshDialectMessage that
// the hosting layer sends before every call: XQuery's SQL := a copy of the list of its
// dialect, a command's whole SQL text := the text of the list of its dialect and kind. An
// empty list installs an empty statement. The dialect comes from the linked component
// itself (DialectNameOf), so each link gets its own connection's dialect.
//
// Errors a linked component raises while its text is installed propagate to whoever
// assigned the link or sent the refresh; links and lists stay as they are. A linked
// component that is destroyed is unlinked.
//
// Owned by its data module; refers to (not owning) its links. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component/component.h"
#include "platform/component/strings.h"
#include "xdb/x_command.h"
#include "xdb/x_query.h"

namespace xdb {

// The message number of RefreshDialect.
inline constexpr std::uint32_t kRefreshDialectMessage = 1025;

// "ORACLE", "MSSQL" or "OTHER": by the ServerType of the component's Connection, or by the
// component's own server type when it has none (an ordinal of 4 or more is "OTHER").
std::string DialectNameOf(const TXDataSet& component);

class TXSqlStorage : public platform::component::TComponent {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TXSqlStorage();
  ~TXSqlStorage() override;

  TXQuery* XQuery() const { return x_query_; }
  // Nothing when value is the current link; otherwise links value and installs its text.
  // THROWS what the linked component throws while the text is installed.
  void SetXQuery(TXQuery* value);
  TXCommand* XCmdInsert() const { return x_cmd_insert_; }
  void SetXCmdInsert(TXCommand* value);
  TXCommand* XCmdUpdate() const { return x_cmd_update_; }
  void SetXCmdUpdate(TXCommand* value);
  TXCommand* XCmdDelete() const { return x_cmd_delete_; }
  void SetXCmdDelete(TXCommand* value);

  // The statement list of that index. REQUIRES: 1 <= index <= 12.
  platform::component::TStringList& Statement(int index);
  const platform::component::TStringList& Statement(int index) const;
  // Copies the lines of value into the list of that index.
  void SetStatement(int index, const platform::component::TStrings& value);

  // Installs the texts of the current dialects: XQuery, then XCmdDelete, XCmdUpdate,
  // XCmdInsert; unset links are skipped. THROWS what a linked component throws.
  void RefreshDialect();

 protected:
  void Notification(platform::component::TComponent* component,
                    platform::component::TOperation operation) override;

 private:
  void RefreshDialectMessage(platform::component::TMessage& message);

  TXQuery* x_query_ = nullptr;
  TXCommand* x_cmd_insert_ = nullptr;
  TXCommand* x_cmd_update_ = nullptr;
  TXCommand* x_cmd_delete_ = nullptr;
  platform::component::TStringList statements_[12];
};

}  // namespace xdb
