// TDataModule: the root of a stored component tree. A data module class derives from it,
// publishes its components as fields and its handlers as methods, and is read from its
// description (reader.h) when it is created:
//
//   auto module = CreateDataModule<TdtmExemplo>("dtmExemplo.txt");
//
// The module owns its components (component.h) and belongs to one thread at a time.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/component/component.h"
#include "platform/component/event.h"
#include "platform/component/reader.h"

namespace platform::component {

class TDataModule : public TComponent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Stored by descriptions; OnCreate is raised after the read either way.
  bool OldCreateOrder() const { return old_create_order_; }
  void SetOldCreateOrder(bool value) { old_create_order_ = value; }
  // The size of the module in a designer; no effect here.
  int Height() const { return height_; }
  void SetHeight(int value) { height_ = value; }
  int Width() const { return width_; }
  void SetWidth(int value) { width_ = value; }

  const TNotifyEvent& OnCreate() const { return on_create_; }
  void SetOnCreate(TNotifyEvent handler) { on_create_ = std::move(handler); }

  // Raises OnCreate (when assigned) with the module as sender. Exceptions propagate.
  void DoCreate();

 private:
  bool old_create_order_ = false;
  int height_ = 0;
  int width_ = 0;
  TNotifyEvent on_create_;
};

// A new T (constructed with args) read from the embedded description of that name, after
// which OnCreate is raised. Nothing of it is left when the read or OnCreate fails.
// THROWS EResourceError, EReadError, and whatever Loaded or OnCreate raise.
template <std::derived_from<TDataModule> T, typename... Args>
std::unique_ptr<T> CreateDataModule(std::string_view resource_name, Args&&... args) {
  std::unique_ptr<T> module = CreateFromDescription<T>(resource_name, std::forward<Args>(args)...);
  module->DoCreate();
  return module;
}

}  // namespace platform::component
