/*
 * Builds an index key from semicolon-separated field names and orders records by it.
 * FromFieldNames resolves the names into a plain ascending, case-sensitive key, and FromDefinition
 * adds the definition's flags to such a key. Compare reads two records directly, while Sort first
 * copies the keys of all rows and returns row positions. Both go through the fields in key order
 * and let the first difference decide.
 */
#include "platform/broker/filter/index_order.h"

#include <algorithm>
#include <numeric>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/filter/value_order.h"

namespace platform::broker {
namespace {

struct NamedField {
  std::string name;  // as the list writes it
  FieldInfo field;
};

std::vector<NamedField> ResolveFieldList(std::string_view list, const FieldResolver& fields) {
  std::vector<NamedField> result;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(';', start);
    const bool last = end == std::string_view::npos;
    if (last) end = list.size();
    const std::string name = base::Trim(list.substr(start, end - start));
    // For the last name this lands past the end and stops the loop: with "A;B", start goes 0, 2,
    // 4.
    start = end + 1;
    // A blank list, or a blank after the final ';', names nothing.
    if (name.empty() && (last || start >= list.size())) break;
    // A blank between two names, as in "A;;B", is not skipped but looked up like any other name.
    const std::optional<FieldInfo> field = fields(name);
    if (!field) throw base::EDatabaseError("Field '" + name + "' not found");
    result.push_back(NamedField{name, *field});
  }
  return result;
}

// Marks the key fields that list names; a name that is not a key field is an error.
void MarkKeyFields(std::string_view list, const FieldResolver& fields,
                   std::vector<IndexKeyField>& key, bool IndexKeyField::*flag) {
  for (const NamedField& named : ResolveFieldList(list, fields)) {
    auto it = std::find_if(key.begin(), key.end(), [&](const IndexKeyField& k) {
      // Matching by index and not by name accepts any spelling the resolver maps to the same
      // field.
      return k.field.index == named.field.index;
    });
    if (it == key.end()) {
      throw base::EDatabaseError("Field '" + named.name + "' is not a field of the index");
    }
    (*it).*flag = true;
  }
}

}  // namespace

IndexOrder IndexOrder::FromFieldNames(std::string_view index_field_names,
                                      const FieldResolver& fields) {
  std::vector<IndexKeyField> key;
  for (const NamedField& named : ResolveFieldList(index_field_names, fields)) {
    key.push_back(IndexKeyField{named.field, false, false});
  }
  return IndexOrder(std::move(key));
}

IndexOrder IndexOrder::FromDefinition(const IndexDefinition& definition,
                                      const FieldResolver& fields) {
  std::vector<IndexKeyField> key = FromFieldNames(definition.fields, fields).key_fields_;
  // These flags apply to the whole key. The lists below can only switch a flag on, and they must
  // come after this loop, which would overwrite their marks.
  for (IndexKeyField& k : key) {
    k.descending = definition.descending;
    k.case_insensitive = definition.case_insensitive;
  }
  MarkKeyFields(definition.desc_fields, fields, key, &IndexKeyField::descending);
  MarkKeyFields(definition.case_ins_fields, fields, key, &IndexKeyField::case_insensitive);
  return IndexOrder(std::move(key));
}

int IndexOrder::Compare(const RecordAccessor& a, const RecordAccessor& b) const {
  for (const IndexKeyField& k : key_fields_) {
    const int c = CompareFieldValues(a.FieldValue(k.field.index), b.FieldValue(k.field.index),
                                     k.case_insensitive);
    if (c != 0) return k.descending ? -c : c;
  }
  // Also the result for a key without fields, under which all records are equal.
  return 0;
}

std::vector<std::size_t> IndexOrder::Sort(const std::vector<const RecordAccessor*>& rows) const {
  // Each row's key is read (and its case-insensitive texts folded) once, not at every
  // comparison.
  const std::size_t width = key_fields_.size();
  std::vector<base::Variant> keys;
  keys.reserve(rows.size() * width);
  for (const RecordAccessor* row : rows) {
    for (const IndexKeyField& k : key_fields_) {
      base::Variant v = row->FieldValue(k.field.index);
      if (k.case_insensitive && v.Kind() == base::VariantKind::kText) {
        // Folded here, so the comparison below passes false for case_insensitive.
        v = base::AnsiUpperCase(v.AsString());
      }
      keys.push_back(std::move(v));
    }
  }
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    for (std::size_t i = 0; i < width; ++i) {
      // The keys lie row after row in one array: with two fields, field 1 of row 3 is at 3 * 2 + 1
      // = 7.
      const int c = CompareFieldValues(keys[x * width + i], keys[y * width + i], false);
      // Descending reverses the test and not the finished order, so rows with equal keys keep
      // their input order in both directions.
      if (c != 0) return key_fields_[i].descending ? c > 0 : c < 0;
    }
    return false;
  });
  // Holds positions in rows: order[0] is the index of the row that comes first.
  return order;
}

}  // namespace platform::broker
