// TADOCommand: one statement run on a TADOConnection, with parameters. Its result set, if
// the statement returns one, is released at once: a command only writes.
//
// A stand-alone command attaches to its connection (TADOConnection::Commands) while it
// has one. Every ADO dataset runs through an internal command of its own, which holds the
// dataset's statement and is not in that list. Used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/component/component.h"
#include "platform/drivers/ado/ado_parameters.h"

namespace platform::drivers {

class TADOConnection;
class TCustomADODataSet;

class TADOCommand : public component::TComponent {
 public:
  TADOCommand() = default;
  ~TADOCommand() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TADOConnection* Connection() const { return connection_; }
  void SetConnection(TADOConnection* connection);

  // The statement as written, with ":NAME" markers. With ParamCheck on, setting it makes
  // Parameters one parameter per marker (TParameters::ParseSQL).
  const std::string& CommandText() const { return command_text_; }
  void SetCommandText(std::string text);
  // The statement as the provider's command object holds it: every marker a "?".
  const std::string& ProviderCommandText() const { return provider_text_; }

  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }
  TParameters& Parameters() { return parameters_; }
  const TParameters& Parameters() const { return parameters_; }

  // Runs the statement with one parameter value per marker; returns the rows written.
  // THROWS EADOError without a connection, when the connection is closed, or when the
  // provider refuses the statement.
  int Execute();

  // The dataset this command works for, or null for a stand-alone command.
  TCustomADODataSet* DataSet() const { return dataset_; }

 private:
  friend class TADOConnection;
  friend class TCustomADODataSet;

  TADOConnection& CheckedConnection() const;

  TADOConnection* connection_ = nullptr;  // not owned
  TCustomADODataSet* dataset_ = nullptr;  // the owning dataset of an internal command
  std::string command_text_;
  std::string provider_text_;
  bool param_check_ = true;
  TParameters parameters_;
};

}  // namespace platform::drivers
