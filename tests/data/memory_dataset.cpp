#include "tests/data/memory_dataset.h"

#include <algorithm>

#include "platform/component/class_builder.h"

namespace platform::data::testing {

const component::TClassInfo& TMemoryDataSet::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMemoryDataSet, TDataSet>(
      "TMemoryDataSet", [](component::ClassBuilder<TMemoryDataSet>&) {});
  return info;
}

namespace {

void Describe(TFieldDefs& defs, const std::vector<Column>& columns) {
  defs.Clear();
  for (const Column& column : columns) {
    TFieldDef& def = defs.Add(column.name, column.type, column.size, column.required);
    Describe(def.ChildDefs(), column.children);
  }
}

}  // namespace

void TMemoryDataSet::InternalInitFieldDefs() { Describe(FieldDefs(), columns); }

void TMemoryDataSet::InternalOpen() {
  ++opens;
  Describe(FieldDefs(), columns);
}

int TMemoryDataSet::InternalPost(const TRecordBuffer& record, const PostTarget& target) {
  int row = target.row;
  switch (target.kind) {
    case PostTarget::Kind::kEdit:
      rows[row] = record;
      break;
    case PostTarget::Kind::kInsert:
      rows.insert(rows.begin() + row, record);
      break;
    case PostTarget::Kind::kAppend:
      rows.push_back(record);
      row = static_cast<int>(rows.size()) - 1;
      break;
  }
  if (!sorted) return row;
  const base::Variant& key = record[0];  // the dataset's record, not one of rows
  std::stable_sort(rows.begin(), rows.end(), [](const TRecordBuffer& a, const TRecordBuffer& b) {
    return a[0].AsString() < b[0].AsString();
  });
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[i][0] == key) return i;
  }
  return row;
}

}  // namespace platform::data::testing
