/*
 * Turns a byte offset in a statement text into a line and column for the error message and the
 * accessors.
 */
#include "platform/dbserver/bridge/translate_error.h"

#include <algorithm>

namespace platform::dbserver::bridge {
namespace {

struct Place {
  int line = 1;
  int column = 1;
};

Place PlaceOf(std::string_view text, std::size_t offset) {
  Place place;
  // An offset past the end gives the place just after the last character.
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else if (text[i] != '\r') {
      ++place.column;
    }
  }
  return place;
}

std::string Describe(std::string_view what, const Place& place) {
  return std::string(what) + " at line " + std::to_string(place.line) + ", column " +
         std::to_string(place.column);
}

}  // namespace

TranslateError::TranslateError(std::string_view what, std::string_view text, std::size_t offset)
    : base::Exception(Describe(what, PlaceOf(text, offset))), offset_(offset) {
  const Place place = PlaceOf(text, offset);
  line_ = place.line;
  column_ = place.column;
}

}  // namespace platform::dbserver::bridge
