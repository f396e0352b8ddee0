// String lists: the lines of a statement, of a message list, of any multi-line property.
// Lines are Windows-1252 text and may themselves contain line breaks.
//
// TStrings keeps the lines and reports every change to Changed(), once per operation, and
// once for a whole BeginUpdate/EndUpdate bracket. TStringList adds the OnChange event, which
// is how a component learns that a list it owns was edited in place.
//
// A list belongs to its owner's thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/event.h"
#include "platform/component/object.h"

namespace platform::component {

class TStrings : public TPersistent {
 public:
  TStrings() = default;
  TStrings(std::initializer_list<std::string> lines) : lines_(lines) {}
  // Lists are copied with Assign, which tells the target of the change.
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int Count() const { return static_cast<int>(lines_.size()); }
  // THROWS base::EListError when index is outside 0..Count()-1.
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  // THROWS base::EListError when index is outside 0..Count()-1.
  void Put(int index, std::string line);
  // Appends a line; returns its index.
  int Add(std::string line);
  // THROWS base::EListError when index is outside 0..Count().
  void Insert(int index, std::string line);
  // THROWS base::EListError when index is outside 0..Count()-1.
  void Delete(int index);
  void Clear();

  // Every line followed by CR LF ("" for no lines).
  std::string Text() const;
  // Replaces the lines by those of text, split at CR LF, LF or CR; a line break at the very
  // end does not start another line. Always one change, also when the lines stay the same.
  void SetText(std::string_view text);

  // Copies the lines of another list. Always one change, also when the lines are the same
  // (a caller may depend on being told). THROWS base::EConvertError for a source that is
  // not a string list; the lines are then unchanged.
  void Assign(const TPersistent& source) override;
  bool Equals(const TStrings& other) const { return lines_ == other.lines_; }

  // Changes between BeginUpdate and the matching EndUpdate are reported once, at the end.
  void BeginUpdate();
  void EndUpdate();

  std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lines_.end(); }

 protected:
  // Called after each change outside an update bracket. Nothing in the base class.
  virtual void Changed() {}

 private:
  void Change();
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> lines_;
  int update_count_ = 0;
  bool changed_in_update_ = false;
};

class TStringList : public TStrings {
 public:
  using TStrings::TStrings;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Raised after every change (see TStrings), with the list as sender.
  const TNotifyEvent& OnChange() const { return on_change_; }
  void SetOnChange(TNotifyEvent handler) { on_change_ = std::move(handler); }

 protected:
  void Changed() override;

 private:
  TNotifyEvent on_change_;
};

}  // namespace platform::component
