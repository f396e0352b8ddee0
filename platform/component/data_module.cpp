/*
 * Publishes the properties a data module adds to those of TComponent, among them the OnCreate
 * event, and raises that event when asked.
 */
#include "platform/component/data_module.h"

#include "platform/component/class_builder.h"

namespace platform::component {

const TClassInfo& TDataModule::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TDataModule, TComponent>("TDataModule", [](ClassBuilder<TDataModule>& c) {
        c.Boolean("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder);
        c.Integer("Height", &TDataModule::Height, &TDataModule::SetHeight);
        c.Integer("Width", &TDataModule::Width, &TDataModule::SetWidth);
        c.Event("OnCreate", &TDataModule::OnCreate, &TDataModule::SetOnCreate);
      });
  return info;
}

void TDataModule::DoCreate() {
  // The event is optional, so a module without a handler passes quietly.
  if (on_create_) on_create_(this);
}

}  // namespace platform::component
