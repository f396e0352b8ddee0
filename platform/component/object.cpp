/*
 * Gives the two root classes their class information, each built once on the first call of
 * StaticClassInfo, and supplies the default message dispatch and copying that derived classes
 * override.
 */
#include "platform/component/object.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"

namespace platform::component {

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TObject, void>("TObject", [](auto&) {});
  return info;
}

bool TObject::ClassNameIs(std::string_view name) const { return base::SameText(ClassName(), name); }

void TObject::Dispatch(TMessage& message) {
  if (const MessageHandlerInfo* handler = ClassInfo().FindMessageHandler(message.Msg)) {
    handler->handle(*this, message);
  } else {
    DefaultHandler(message);
  }
}

void TObject::DefaultHandler(TMessage& /*message*/) {}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TPersistent, TObject>("TPersistent", [](auto&) {});
  return info;
}

// Both names come from the objects' real classes, so a TA given to a TB that does not override
// this reads "Cannot assign a TA to a TB".
void TPersistent::Assign(const TPersistent& source) {
  throw base::EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

}  // namespace platform::component
