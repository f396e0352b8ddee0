// The failure of translating a statement text: a construct the bridge does not know, or a
// text that is not a valid statement of its dialect. The message names the construct and
// ends with its place in the text ("... at line 3, column 7").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/errors.h"

namespace platform::dbserver::bridge {

class TranslateError : public base::Exception {
 public:
  // `offset` is the byte offset of the offending construct in `text`.
  TranslateError(std::string_view what, std::string_view text, std::size_t offset);

  std::size_t Offset() const noexcept { return offset_; }
  int Line() const noexcept { return line_; }      // 1-based
  int Column() const noexcept { return column_; }  // 1-based, in bytes

 private:
  std::size_t offset_;
  int line_;
  int column_;
};

}  // namespace platform::dbserver::bridge
