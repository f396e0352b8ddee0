// Column definitions: what a dataset's rows hold, column by column. A driver dataset fills
// them from its statement's result description, a client dataset from its data packet; an
// open dataset binds its fields to them (dataset.h). A description may store them too.
//
// TFieldDefs belongs to its dataset (or, for child definitions, to its object column's
// definition) and to that dataset's thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/component/collection.h"
#include "platform/data/db_types.h"

namespace platform::data {

class TDataSet;
class TFieldDefs;

class TFieldDef : public component::TCollectionItem {
 public:
  TFieldDef();
  ~TFieldDef() override;

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Name() const { return name_; }
  // THROWS EDatabaseError "Duplicate field name 'NAME'" when another definition of the
  // same list has that name (ignoring ASCII case).
  void SetName(std::string name);
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  // Text length, byte count, or decimal scale (see TField::Size).
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  // Total digits of a decimal column.
  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }
  TFieldAttributes Attributes() const { return attributes_; }
  void SetAttributes(TFieldAttributes attributes) { attributes_ = attributes; }
  bool Required() const { return attributes_.Contains(faRequired); }
  void SetRequired(bool value);
  // The column number: the position in the list, from 1.
  int FieldNo() const { return Index() + 1; }

  // The columns of an object column (ADT, array, reference, nested dataset).
  TFieldDefs& ChildDefs() { return *child_defs_; }
  const TFieldDefs& ChildDefs() const { return *child_defs_; }
  bool HasChildDefs() const;

  // Copies another definition, child definitions included.
  // THROWS base::EConvertError for a source that is not a TFieldDef.
  void Assign(const component::TPersistent& source) override;

 private:
  std::string name_;
  TFieldType data_type_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  TFieldAttributes attributes_;
  std::unique_ptr<TFieldDefs> child_defs_;
};

class TFieldDefs : public component::TCollection {
 public:
  // dataset: the dataset that InternalInitFieldDefs is asked of by Update; nullptr for
  // child definitions.
  explicit TFieldDefs(TDataSet* dataset = nullptr);

  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // THROWS base::EListError when index is outside 0..Count()-1.
  TFieldDef& Items(int index) const;
  TFieldDef& operator[](int index) const { return Items(index); }
  using TCollection::Add;
  // Appends a definition. THROWS EDatabaseError "Duplicate field name 'NAME'".
  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  // The position of the definition of that name (ignoring ASCII case), or -1.
  int IndexOf(std::string_view name) const;
  // THROWS EDatabaseError "Field 'NAME' not found".
  TFieldDef& Find(std::string_view name) const;

  // Describes the dataset's columns again, without opening it (nothing while it is open).
  // THROWS what the dataset's description throws.
  void Update();

 private:
  TDataSet* dataset_;
};

}  // namespace platform::data
