/*
 * Stores the lines in a vector and sends each edit through Change(), which calls the virtual
 * Changed() at once or, inside an update bracket, notes that a call is due. The outermost
 * EndUpdate then makes that single call. Edits validate their index before they touch the vector,
 * so a rejected index changes and reports nothing. TStringList turns Changed() into its event.
 */
#include "platform/component/strings.h"

#include <utility>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"

namespace platform::component {

const TClassInfo& TStrings::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TStrings, TPersistent>("TStrings", [](auto&) {});
  return info;
}

const TClassInfo& TStringList::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TStringList, TStrings>("TStringList", [](auto&) {});
  return info;
}

// limit is inclusive: Count() - 1 when a line must exist, Count() for Insert, which may go after
// the last line. On an empty list Count() - 1 is -1, so every index is refused.
void TStrings::CheckIndex(int index, int limit) const {
  if (index < 0 || index > limit) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

const std::string& TStrings::Strings(int index) const {
  CheckIndex(index, Count() - 1);
  return lines_[static_cast<std::size_t>(index)];
}

void TStrings::Put(int index, std::string line) {
  CheckIndex(index, Count() - 1);
  lines_[static_cast<std::size_t>(index)] = std::move(line);
  Change();
}

int TStrings::Add(std::string line) {
  lines_.push_back(std::move(line));
  Change();
  return Count() - 1;
}

void TStrings::Insert(int index, std::string line) {
  CheckIndex(index, Count());
  lines_.insert(lines_.begin() + index, std::move(line));
  Change();
}

void TStrings::Delete(int index) {
  CheckIndex(index, Count() - 1);
  lines_.erase(lines_.begin() + index);
  Change();
}

void TStrings::Clear() {
  // Clearing an empty list reports nothing, unlike SetText and Assign, which report even when
  // nothing differs.
  if (lines_.empty()) return;
  lines_.clear();
  Change();
}

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// For "a\r\n\nb" the first break ends at 2, so start becomes 3; the LF there yields an empty line,
// and "b" is the third.
void TStrings::SetText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = text.size();
    lines.emplace_back(text.substr(start, stop - start));
    if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() &&
        text[stop + 1] == '\n') {
      ++stop;
    }
    start = stop + 1;
  }
  // The old lines stay intact until here, so text may be a view into one of them.
  lines_.swap(lines);
  Change();
}

void TStrings::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TStrings*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);  // throws
    return;
  }
  if (other != this) {
    std::vector<std::string> copy = other->lines_;
    lines_.swap(copy);
  }
  Change();
}

void TStrings::BeginUpdate() { ++update_count_; }

void TStrings::EndUpdate() {
  if (update_count_ == 0) return;
  if (--update_count_ == 0 && changed_in_update_) {
    // Cleared before the call, so a handler that opens its own bracket starts with a clean flag.
    changed_in_update_ = false;
    Changed();
  }
}

void TStrings::Change() {
  if (update_count_ > 0) {
    changed_in_update_ = true;
  } else {
    Changed();
  }
}

void TStringList::Changed() {
  if (on_change_) on_change_(this);
}

}  // namespace platform::component
