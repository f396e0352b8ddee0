// A dataset over rows held in memory, for the tests: the smallest subclass that takes part
// in the whole protocol (describes its columns on open, serves rows, stores posts and
// deletes). With sorted on it keeps its rows ordered by the first column, as an index
// would, so that a posted row can move.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/data/dataset.h"

namespace platform::data::testing {

struct Column {
  Column(std::string name, TFieldType type, int size = 0, bool required = false,
         std::vector<Column> children = {})
      : name(std::move(name)),
        type(type),
        size(size),
        required(required),
        children(std::move(children)) {}

  std::string name;
  TFieldType type;
  int size;
  bool required;
  std::vector<Column> children;  // of an object column
};

class TMemoryDataSet : public TDataSet {
 public:
  static const component::TClassInfo& StaticClassInfo();
  const component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  std::vector<Column> columns;
  std::vector<TRecordBuffer> rows;
  bool sorted = false;
  bool read_only = false;
  // Open and close calls the subclass saw, for the protocol tests.
  int opens = 0;
  int closes = 0;

  bool CanModify() const override { return !read_only; }

 protected:
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override { ++closes; }
  int InternalRowCount() const override { return static_cast<int>(rows.size()); }
  void InternalReadRow(int row, TRecordBuffer& record) const override { record = rows[row]; }
  int InternalPost(const TRecordBuffer& record, const PostTarget& target) override;
  void InternalDelete(int row) override { rows.erase(rows.begin() + row); }
};

}  // namespace platform::data::testing
