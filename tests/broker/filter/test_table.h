// A small in-memory table standing in for a client dataset's rows: named fields of given
// kinds, rows of variants, and the resolver and accessor views the filter and index take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/broker/filter/record_access.h"

namespace platform::broker::testing {

struct TestField {
  std::string name;
  FieldValueKind kind;
};

class TestRow final : public RecordAccessor {
 public:
  explicit TestRow(std::vector<base::Variant> values) : values_(std::move(values)) {}
  base::Variant FieldValue(std::size_t index) const override { return values_.at(index); }

 private:
  std::vector<base::Variant> values_;
};

class TestTable {
 public:
  TestTable(std::vector<TestField> fields, std::vector<TestRow> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}

  FieldResolver Resolver() const {
    return [this](std::string_view name) -> std::optional<FieldInfo> {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (base::SameText(fields_[i].name, name)) return FieldInfo{i, fields_[i].kind};
      }
      return std::nullopt;
    };
  }
  const std::vector<TestRow>& Rows() const { return rows_; }
  std::vector<const RecordAccessor*> RowPointers() const {
    std::vector<const RecordAccessor*> out;
    for (const TestRow& row : rows_) out.push_back(&row);
    return out;
  }

 private:
  std::vector<TestField> fields_;
  std::vector<TestRow> rows_;
};

}  // namespace platform::broker::testing
