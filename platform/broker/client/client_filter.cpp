/*
 * Turns a dataset's filter text into a predicate that the dataset calls for a record. While the
 * text is parsed, a resolver looks up each name and hands the parser an index into a list of field
 * pointers, along with the field's kind. When the predicate runs, the expression asks for values
 * by those indexes, and FieldValues answers from the fields' present values. The list is therefore
 * the one thing parsing and evaluation share.
 */
#include "platform/broker/client/client_filter.h"

#include <string>
#include <vector>

#include "platform/broker/filter/filter_expression.h"
#include "platform/data/dataset.h"

namespace platform::broker {
namespace {

using data::TField;

// The fields of the dataset that the filter names, in the order it first named them.
using NamedFields = std::vector<TField*>;

class FieldValues final : public RecordAccessor {
 public:
  explicit FieldValues(const NamedFields& fields) : fields_(fields) {}
  base::Variant FieldValue(std::size_t index) const override { return fields_[index]->Value(); }

 private:
  const NamedFields& fields_;
};

class Evaluator final : public data::FilterEvaluator {
 public:
  data::RecordPredicate Compile(data::TDataSet& dataset, std::string_view text,
                                data::TFilterOptions options) const override {
    // Shared, because the resolver fills the list during parsing and the predicate still reads it
    // after Compile has returned.
    auto fields = std::make_shared<NamedFields>();
    const FieldResolver resolver = [&](std::string_view name) -> std::optional<FieldInfo> {
      TField* field = dataset.FindField(name);
      if (field == nullptr) return std::nullopt;
      // Compares pointers, so a field named twice keeps its first index: in a filter over A, B and
      // A again the indexes are 0, 1, 0.
      for (std::size_t i = 0; i < fields->size(); ++i) {
        if ((*fields)[i] == field) return FieldInfo{i, FieldValueKindOf(field->DataType())};
      }
      fields->push_back(field);
      return FieldInfo{fields->size() - 1, FieldValueKindOf(field->DataType())};
    };
    FilterOptions filter_options;
    filter_options.case_insensitive = options.Contains(data::foCaseInsensitive);
    filter_options.no_partial_compare = options.Contains(data::foNoPartialCompare);
    FilterExpression expression = FilterExpression::Parse(text, resolver, filter_options);
    // The dataset reads the record being filtered through its fields, so the predicate
    // only has to ask them.
    return [expression = std::move(expression), fields](data::TDataSet&) {
      // FieldValues only borrows the list, so it is made anew for each call and lives no longer
      // than the evaluation.
      return expression.Evaluate(FieldValues(*fields));
    };
  }
};

}  // namespace

FieldValueKind FieldValueKindOf(data::TFieldType type) {
  switch (type) {
    case data::ftString:
    case data::ftFixedChar:
    case data::ftWideString:
    case data::ftGuid:
    case data::ftMemo:
    case data::ftOraClob: return FieldValueKind::kText;
    case data::ftSmallint:
    case data::ftInteger:
    case data::ftWord:
    case data::ftAutoInc:
    case data::ftLargeint:
    case data::ftFloat:
    case data::ftCurrency:
    case data::ftBCD:
    case data::ftFMTBcd: return FieldValueKind::kNumber;
    case data::ftDate:
    case data::ftTime:
    case data::ftDateTime:
    case data::ftTimeStamp: return FieldValueKind::kDateTime;
    case data::ftBoolean: return FieldValueKind::kBoolean;
    // Binary and composite types end up here, as does ftFmtMemo, although ftMemo counts as text.
    default: return FieldValueKind::kOther;
  }
}

std::shared_ptr<const data::FilterEvaluator> ClientFilterEvaluator() {
  static const auto evaluator = std::make_shared<const Evaluator>();
  return evaluator;
}

}  // namespace platform::broker
