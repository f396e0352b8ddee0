// TMessages: a list of keyed message texts that a data module declares in its description
// (the session module's msgGerais holds the texts of the database error translation). Each
// line is a key, "|" and the text; the text runs to the end of the line and may hold line
// breaks and format placeholders. Lines without "|" are allowed and never match.
//
// The component owns its list. It belongs to its data module's thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/component/component.h"
#include "platform/component/strings.h"

namespace services {

class TMessages : public platform::component::TComponent {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The component's own list.
  platform::component::TStrings& Messages() { return messages_; }
  // Copies the lines of value into the own list.
  void SetMessages(const platform::component::TStrings& value) { messages_.Assign(value); }

  // The text of the last line whose key is key (ASCII letters compared ignoring case); ""
  // for an empty key or when no line has it. Never fails.
  std::string GetMessageText(std::string_view key) const;

 private:
  platform::component::TStringList messages_;
};

}  // namespace services
