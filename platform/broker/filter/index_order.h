// IndexOrder: the order of a client dataset's local index, over one or more of its fields,
// for sorting its rows without touching their contents.
//
// Rows compare field by field, by the order of value_order.h; a descending field reverses
// its own comparison entirely (its nulls come last), and a case-insensitive field compares
// texts without regard to case. Rows whose keys are all equal keep their relative order.
//
// Built once per index from IndexFieldNames or from an index definition; immutable, so
// copies and threads may share it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/broker/filter/record_access.h"

namespace platform::broker {

// What orders the rows of an index definition. Field lists are names separated by ';'
// (blanks around a name ignored, a final ';' allowed), matched without regard to case.
struct IndexDefinition {
  std::string fields;             // Fields: the key, most significant first
  std::string desc_fields;        // DescFields: key fields in descending order
  std::string case_ins_fields;    // CaseInsFields: key fields compared without regard to case
  bool descending = false;        // ixDescending in Options: every key field descending
  bool case_insensitive = false;  // ixCaseInsensitive in Options: every key field so
};

struct IndexKeyField {
  FieldInfo field;
  bool descending = false;
  bool case_insensitive = false;
};

class IndexOrder {
 public:
  // The ascending, case-sensitive order of IndexFieldNames ("A;B;C"); a blank text orders
  // nothing (every row equal, so the rows stay as they are).
  // THROWS base::EDatabaseError "Field 'X' not found" for a name the dataset lacks, and
  // for an empty name between two ';'.
  static IndexOrder FromFieldNames(std::string_view index_field_names, const FieldResolver& fields);

  // THROWS base::EDatabaseError as FromFieldNames for any of the three lists, and when
  // desc_fields or case_ins_fields names a field that is not in fields.
  static IndexOrder FromDefinition(const IndexDefinition& definition, const FieldResolver& fields);

  const std::vector<IndexKeyField>& KeyFields() const { return key_fields_; }

  // Negative, zero or positive as a sorts before, with or after b.
  // REQUIRES: both records belong to the dataset the order was built for.
  int Compare(const RecordAccessor& a, const RecordAccessor& b) const;

  // The positions of rows (0-based, into rows) in index order; equal keys in the order
  // they have in rows.
  std::vector<std::size_t> Sort(const std::vector<const RecordAccessor*>& rows) const;

 private:
  explicit IndexOrder(std::vector<IndexKeyField> key_fields) : key_fields_(std::move(key_fields)) {}

  std::vector<IndexKeyField> key_fields_;
};

}  // namespace platform::broker
