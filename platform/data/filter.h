// The language of a dataset's Filter text is not the dataset's: an evaluator supplies it
// (the client datasets of the data broker give theirs). The dataset compiles its filter
// text once, when the filter is switched on, the text changes while it is on, or the
// dataset opens with it on; it then asks the compiled predicate about each row, while the
// fields read that row (state dsFilter).
#pragma once

#include <functional>
#include <string_view>

#include "platform/data/db_types.h"

namespace platform::data {

class TDataSet;

// Whether the row that dataset is filtering passes. May throw; the dataset then keeps its
// previous filter and rows.
using RecordPredicate = std::function<bool(TDataSet& dataset)>;

// Thread-compatible; a dataset keeps a shared, immutable evaluator.
class FilterEvaluator {
 public:
  virtual ~FilterEvaluator() = default;
  // Compiles text against dataset's fields (the dataset is open).
  // THROWS base::EDatabaseError (or a class derived from it) saying what is wrong with text.
  virtual RecordPredicate Compile(TDataSet& dataset, std::string_view text,
                                  TFilterOptions options) const = 0;
};

}  // namespace platform::data
