#include "xdb/XSqlStorage.h"

#include <array>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"

namespace xdb {

namespace component = platform::component;

using component::TComponent;
using component::TStringList;
using component::TStrings;

namespace {

// The lists come in three blocks of four, one block per dialect, each block ordered query,
// insert, update, delete; the published names follow that layout.
constexpr int kQueryKind = 0;
constexpr int kInsertKind = 1;
constexpr int kUpdateKind = 2;
constexpr int kDeleteKind = 3;
constexpr int kStatementCount = 12;

constexpr std::array<const char*, kStatementCount> kStatementNames = {
    "SQLORACLE", "InsertCmdORA",   "UpdateCmdORA",   "DeleteCmdORA",
    "SQLMSSQL",  "InsertCmdMSSQL", "UpdateCmdMSSQL", "DeleteCmdMSSQL",
    "SQLOTHER",  "InsertCmdOTHER", "UpdateCmdOTHER", "DeleteCmdOTHER"};

// The 1-based index of the list of that kind for that dialect name; a name that is neither
// "ORACLE" nor "MSSQL" takes the OTHER block.
int StatementIndex(const std::string& dialect, int kind) {
  int block = 2;
  if (dialect == "ORACLE") {
    block = 0;
  } else if (dialect == "MSSQL") {
    block = 1;
  }
  return block * 4 + kind + 1;
}

void CheckIndex(int index) {
  if (index < 1 || index > kStatementCount) {
    throw platform::base::EListError("Statement index out of bounds (" + std::to_string(index) +
                                     ")");
  }
}

}  // namespace

std::string DialectNameOf(const TXDataSet& component) {
  if (const TXConnection* connection = component.Connection()) {
    switch (connection->ServerType()) {
      case xdtCR_MSSQL:
      case xdtADO_MSSQL:
        return "MSSQL";
      default:
        // A connection of a kind beyond the four is read as Oracle, as the data modules
        // were written for it first.
        return "ORACLE";
    }
  }
  const TXDBType own = component.ServerType();
  if (own == xdtCR_MSSQL || own == xdtADO_MSSQL) return "MSSQL";
  if (static_cast<int>(own) >= 4) return "OTHER";
  return "ORACLE";
}

const component::TClassInfo& TXSqlStorage::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TXSqlStorage, TComponent>(
      "TXSqlStorage", [](component::ClassBuilder<TXSqlStorage>& c) {
        c.Component("XQuery", &TXSqlStorage::XQuery, &TXSqlStorage::SetXQuery);
        c.Component("XCmdInsert", &TXSqlStorage::XCmdInsert, &TXSqlStorage::SetXCmdInsert);
        c.Component("XCmdUpdate", &TXSqlStorage::XCmdUpdate, &TXSqlStorage::SetXCmdUpdate);
        c.Component("XCmdDelete", &TXSqlStorage::XCmdDelete, &TXSqlStorage::SetXCmdDelete);
        for (int index = 1; index <= kStatementCount; ++index) {
          c.Strings(
              kStatementNames[static_cast<std::size_t>(index - 1)],
              [index](TXSqlStorage& self) -> TStringList& { return self.Statement(index); },
              [index](TXSqlStorage& self, const TStrings& value) {
                self.SetStatement(index, value);
              });
        }
        c.Message(kRefreshDialectMessage, &TXSqlStorage::RefreshDialectMessage);
      });
  return info;
}

TXSqlStorage::TXSqlStorage() = default;

TXSqlStorage::~TXSqlStorage() = default;

TStringList& TXSqlStorage::Statement(int index) {
  CheckIndex(index);
  return statements_[index - 1];
}

const TStringList& TXSqlStorage::Statement(int index) const {
  CheckIndex(index);
  return statements_[index - 1];
}

void TXSqlStorage::SetStatement(int index, const TStrings& value) {
  Statement(index).Assign(value);
}

namespace {

// The query takes a copy of the list (one change of its SQL, which transfers parameters
// outside loading); a command has its whole text replaced.
void InstallQueryText(TXQuery& query, const TStringList& list) { query.SetSQL(list); }

void InstallCommandText(TXCommand& command, const TStringList& list) {
  command.SQL().SetText(list.Text());
}

}  // namespace

void TXSqlStorage::SetXQuery(TXQuery* value) {
  if (value == x_query_) return;
  x_query_ = value;
  if (value == nullptr) return;
  FreeNotification(*value);
  if (!ComponentState().Contains(component::csDesigning)) {
    InstallQueryText(*value, Statement(StatementIndex(DialectNameOf(*value), kQueryKind)));
  }
}

void TXSqlStorage::SetXCmdInsert(TXCommand* value) {
  if (value == x_cmd_insert_) return;
  x_cmd_insert_ = value;
  if (value == nullptr) return;
  FreeNotification(*value);
  if (!ComponentState().Contains(component::csDesigning)) {
    InstallCommandText(*value, Statement(StatementIndex(DialectNameOf(*value), kInsertKind)));
  }
}

void TXSqlStorage::SetXCmdUpdate(TXCommand* value) {
  if (value == x_cmd_update_) return;
  x_cmd_update_ = value;
  if (value == nullptr) return;
  FreeNotification(*value);
  if (!ComponentState().Contains(component::csDesigning)) {
    InstallCommandText(*value, Statement(StatementIndex(DialectNameOf(*value), kUpdateKind)));
  }
}

void TXSqlStorage::SetXCmdDelete(TXCommand* value) {
  if (value == x_cmd_delete_) return;
  x_cmd_delete_ = value;
  if (value == nullptr) return;
  FreeNotification(*value);
  if (!ComponentState().Contains(component::csDesigning)) {
    InstallCommandText(*value, Statement(StatementIndex(DialectNameOf(*value), kDeleteKind)));
  }
}

void TXSqlStorage::RefreshDialect() {
  // Every refresh installs, also when the dialect is unchanged: the storage keeps no memory
  // of what it installed last, and the query's parameters follow each install.
  if (x_query_ != nullptr) {
    InstallQueryText(*x_query_, Statement(StatementIndex(DialectNameOf(*x_query_), kQueryKind)));
  }
  if (x_cmd_delete_ != nullptr) {
    InstallCommandText(*x_cmd_delete_,
                       Statement(StatementIndex(DialectNameOf(*x_cmd_delete_), kDeleteKind)));
  }
  if (x_cmd_update_ != nullptr) {
    InstallCommandText(*x_cmd_update_,
                       Statement(StatementIndex(DialectNameOf(*x_cmd_update_), kUpdateKind)));
  }
  if (x_cmd_insert_ != nullptr) {
    InstallCommandText(*x_cmd_insert_,
                       Statement(StatementIndex(DialectNameOf(*x_cmd_insert_), kInsertKind)));
  }
}

void TXSqlStorage::RefreshDialectMessage(component::TMessage& /*message*/) { RefreshDialect(); }

void TXSqlStorage::Notification(TComponent* component, component::TOperation operation) {
  // One component may fill more than one link (the same command for two kinds): each goes.
  if (operation == component::opRemove && component != nullptr) {
    if (component == x_query_) x_query_ = nullptr;
    if (component == x_cmd_insert_) x_cmd_insert_ = nullptr;
    if (component == x_cmd_update_) x_cmd_update_ = nullptr;
    if (component == x_cmd_delete_) x_cmd_delete_ = nullptr;
  }
  TComponent::Notification(component, operation);
}

}  // namespace xdb
