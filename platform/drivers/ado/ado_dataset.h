// The datasets of the ADO kind: TADOQuery (a statement's rows) and TADOStoredProc (a
// stored procedure call), over TCustomADODataSet, which keeps what they share.
//
// A dataset runs through an internal TADOCommand (Command()) that holds its statement and
// parameters, and reads every row when it opens. Its rows are read only: LockType,
// CursorType and CursorLocation are kept and reported as set, and no edit goes back to
// the provider. IndexFieldNames orders the rows ("A;B", ascending, nulls first).
// EnableBCD False (the default here) reads the provider's float columns as ftFloat fields;
// True reads them as ftBCD.
//
// A dataset attaches to its connection (TADOConnection::DataSets) while it has one; the
// connection closes it when it disconnects. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component/strings.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/drivers/ado/ado_command.h"
#include "platform/drivers/ado/ado_parameters.h"

namespace platform::drivers {

namespace ado_provider {
struct Rows;
}

class TADOConnection;

enum TADOLockType : std::uint8_t {
  ltUnspecified,
  ltReadOnly,
  ltPessimistic,
  ltOptimistic,
  ltBatchOptimistic
};
enum TCursorType : std::uint8_t { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TCursorLocation : std::uint8_t { clUseServer, clUseClient };

class TCustomADODataSet : public data::TDataSet {
 public:
  TCustomADODataSet();
  ~TCustomADODataSet() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TADOConnection* Connection() const { return connection_; }
  void SetConnection(TADOConnection* connection);

  TParameters& Parameters() { return command_.Parameters(); }
  const TParameters& Parameters() const { return command_.Parameters(); }
  bool ParamCheck() const { return command_.ParamCheck(); }
  void SetParamCheck(bool value) { command_.SetParamCheck(value); }

  TADOLockType LockType() const { return lock_type_; }
  void SetLockType(TADOLockType value) { lock_type_ = value; }
  TCursorType CursorType() const { return cursor_type_; }
  void SetCursorType(TCursorType value) { cursor_type_ = value; }
  TCursorLocation CursorLocation() const { return cursor_location_; }
  void SetCursorLocation(TCursorLocation value) { cursor_location_ = value; }
  bool EnableBCD() const { return enable_bcd_; }
  void SetEnableBCD(bool value) { enable_bcd_ = value; }
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // Reorders the rows of an open dataset at once.
  void SetIndexFieldNames(std::string value);

  // The master: when the dataset opens, parameters never given a value take the value of
  // the master's field of their name (the parameters themselves are left as they are).
  data::TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(data::TDataSource* source) { data_source_ = source; }

  // The internal command that runs the dataset's statement.
  TADOCommand& Command() { return command_; }
  const TADOCommand& Command() const { return command_; }

 protected:
  // Runs the statement and returns its rows. THROWS as the provider.
  virtual ado_provider::Rows Fetch() = 0;
  TADOConnection& CheckedConnection() const;
  // The values for the statement's markers: a parameter never given a value takes the
  // value of the master's field of its name, from the master's current row.
  std::vector<base::Variant> ParameterValues() const;

  void InternalOpen() override;
  void InternalClose() override;
  int InternalRowCount() const override { return static_cast<int>(order_.size()); }
  void InternalReadRow(int row, data::TRecordBuffer& record) const override;

 private:
  friend class TADOConnection;
  void ForgetConnection();
  void Reorder();

  TADOConnection* connection_ = nullptr;  // not owned
  TADOCommand command_;
  TADOLockType lock_type_ = ltOptimistic;
  TCursorType cursor_type_ = ctKeyset;
  TCursorLocation cursor_location_ = clUseClient;
  bool enable_bcd_ = false;
  std::string index_field_names_;
  data::TDataSource* data_source_ = nullptr;  // not owned
  std::unique_ptr<ado_provider::Rows> rows_;
  std::vector<std::size_t> order_;  // row numbers in index order
};

class TADOQuery : public TCustomADODataSet {
 public:
  TADOQuery();

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The statement; every change closes an open query and passes the text to the internal
  // command (which, with ParamCheck, remakes Parameters).
  component::TStringList& SQL() { return sql_; }
  const component::TStringList& SQL() const { return sql_; }

  // Runs a statement that returns no rows; returns the rows written.
  // THROWS EADOError as TADOCommand::Execute.
  int ExecSQL();

 protected:
  ado_provider::Rows Fetch() override;

 private:
  component::TStringList sql_;
};

class TADOStoredProc : public TCustomADODataSet {
 public:
  TADOStoredProc();

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The procedure's name, as the command text, optionally qualified with its owner.
  const std::string& ProcedureName() const { return Command().CommandText(); }
  void SetProcedureName(std::string name);

  // Calls the procedure with the input values of Parameters; output, input-output and
  // return-value parameters then hold what the procedure handed back.
  // Parameters().Refresh() replaces Parameters by the procedure's parameters as the
  // server describes them ("@" names on SQL Server), with directions and data types;
  // it THROWS EADOError when closed or when the server has no such procedure.
  // THROWS EADOError when closed, or when the procedure fails.
  void ExecProc();

 protected:
  // Opening a procedure calls it; the procedures of the stand-ins return no rows.
  ado_provider::Rows Fetch() override;

 private:
  ado_provider::Rows Call();
};

}  // namespace platform::drivers
