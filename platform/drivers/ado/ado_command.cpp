/*
 * Keeps a statement in two forms, as written and with the provider's markers, and hands both with
 * the parameter values to the connection, which runs them. The connection holds plain pointers to
 * attached commands, so SetConnection and the destructor keep its list in step with connection_.
 */
#include "platform/drivers/ado/ado_command.h"

#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/ado/provider.h"

namespace platform::drivers {

const component::TClassInfo& TADOCommand::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TADOCommand, component::TComponent>(
          "TADOCommand", [](component::ClassBuilder<TADOCommand>& c) {
            c.String("CommandText", &TADOCommand::CommandText, &TADOCommand::SetCommandText);
            c.Boolean("ParamCheck", &TADOCommand::ParamCheck, &TADOCommand::SetParamCheck);
          });
  return info;
}

TADOCommand::~TADOCommand() {
  // A connection destroyed first has set connection_ of its attached commands to null, so no
  // detach is tried on it.
  if (connection_ != nullptr && dataset_ == nullptr) connection_->Detach(*this);
}

void TADOCommand::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  // An internal command is reached through its dataset, never through the command list.
  if (dataset_ == nullptr && connection_ != nullptr) connection_->Detach(*this);
  connection_ = connection;
  if (dataset_ == nullptr && connection_ != nullptr) connection_->Attach(*this);
}

void TADOCommand::SetCommandText(std::string text) {
  command_text_ = std::move(text);
  // The parse uses ParamCheck as it is now; changing ParamCheck later does not parse the text
  // again.
  provider_text_ = parameters_.ParseSQL(command_text_, param_check_);
}

TADOConnection& TADOCommand::CheckedConnection() const {
  if (connection_ == nullptr) throw EADOError("Missing Connection or ConnectionString");
  return *connection_;
}

int TADOCommand::Execute() {
  const ado_provider::Rows rows =
      CheckedConnection().Run(this, dataset_, command_text_, provider_text_, parameters_.Values());
  return static_cast<int>(rows.rows_affected);
}

}  // namespace platform::drivers
