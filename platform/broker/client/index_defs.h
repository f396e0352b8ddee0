// TIndexDefs: the local indexes a client dataset declares (a description stores them as
// items with Name, Fields, DescFields, CaseInsFields and Options), chosen by IndexName.
// Only the ordering options take effect: ixDescending and ixCaseInsensitive order the
// rows; ixPrimary, ixUnique, ixExpression and ixNonMaintained are kept for the
// description and do not constrain the rows.
//
// The list belongs to its client dataset and to that dataset's thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/broker/filter/index_order.h"
#include "platform/component/collection.h"
#include "platform/component/set.h"

namespace platform::component {
class TEnumInfo;
}

namespace platform::broker {

enum TIndexOption : std::uint8_t {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained,
};
using TIndexOptions = component::TSet<TIndexOption>;

const component::TEnumInfo& IndexOptionEnum();

class TIndexDef : public component::TCollectionItem {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Key fields, most significant first, separated by ';'.
  const std::string& Fields() const { return fields_; }
  void SetFields(std::string fields) { fields_ = std::move(fields); }
  const std::string& DescFields() const { return desc_fields_; }
  void SetDescFields(std::string fields) { desc_fields_ = std::move(fields); }
  const std::string& CaseInsFields() const { return case_ins_fields_; }
  void SetCaseInsFields(std::string fields) { case_ins_fields_ = std::move(fields); }
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options) { options_ = options; }

  // What the index order is built from.
  IndexDefinition Definition() const;

  // THROWS base::EConvertError for a source that is not a TIndexDef.
  void Assign(const component::TPersistent& source) override;

 private:
  std::string name_;
  std::string fields_;
  std::string desc_fields_;
  std::string case_ins_fields_;
  TIndexOptions options_;
};

class TIndexDefs : public component::TCollection {
 public:
  TIndexDefs();

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // THROWS base::EListError when index is outside 0..Count()-1.
  TIndexDef& Items(int index) const;
  TIndexDef& operator[](int index) const { return Items(index); }
  using TCollection::Add;
  // Appends an index over fields (names separated by ';').
  TIndexDef& Add(std::string name, std::string fields, TIndexOptions options = {});
  // The index of that name (ignoring ASCII case), or nullptr.
  TIndexDef* Find(std::string_view name) const;
};

}  // namespace platform::broker
