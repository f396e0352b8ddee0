#include "services/Vdr_Msg.h"

#include "platform/base/text.h"
#include "platform/component/class_builder.h"

namespace services {

using platform::component::ClassBuilder;
using platform::component::DefineClass;
using platform::component::TClassInfo;

const TClassInfo& TMessages::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TMessages, platform::component::TComponent>(
      "TMessages", [](ClassBuilder<TMessages>& c) {
        c.Strings("Messages", &TMessages::Messages, &TMessages::SetMessages);
      });
  return info;
}

namespace {
// Data modules that declare a message list find the class by name.
[[maybe_unused]] const bool kRegistered = (platform::component::RegisterClass<TMessages>(), true);
}  // namespace

// The whole list is scanned, so that of several lines with one key the last one wins.
std::string TMessages::GetMessageText(std::string_view key) const {
  std::string text;
  if (key.empty()) return text;
  const std::string prefix = platform::base::UpperCase(key) + "|";
  for (const std::string& line : messages_) {
    if (line.size() >= prefix.size() &&
        platform::base::UpperCase(std::string_view(line).substr(0, prefix.size())) == prefix) {
      text = line.substr(prefix.size());
    }
  }
  return text;
}

}  // namespace services
