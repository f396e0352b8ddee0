// What filters and local indexes know of a dataset: its fields, found by name, and the
// values of one record. The client dataset implements both over its rows, so nothing here
// depends on the dataset framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/base/variant.h"

namespace platform::broker {

// How the values of a field compare and combine. The client dataset maps its field types
// onto these: strings and memos are text; integer, float and BCD fields numbers; dates,
// times and date-times date-times; Booleans Booleans; anything else (bytes, blobs) other,
// which a filter can only test for null.
enum class FieldValueKind : std::uint8_t { kText, kNumber, kDateTime, kBoolean, kOther };

struct FieldInfo {
  std::size_t index = 0;  // what RecordAccessor::FieldValue takes
  FieldValueKind kind = FieldValueKind::kText;
};

// Finds a field of the dataset by name, without regard to ASCII letter case; nothing when
// the dataset has no such field. Only called while a filter or an index is being built.
using FieldResolver = std::function<std::optional<FieldInfo>(std::string_view name)>;

// Read access to the field values of one record; implementations are cheap views that the
// caller keeps alive while a filter or an index looks at them.
class RecordAccessor {
 public:
  virtual ~RecordAccessor() = default;

  // The value of the field numbered index (a FieldInfo::index of the same dataset): empty
  // or null when the field has none, otherwise a value readable as the field's kind.
  virtual base::Variant FieldValue(std::size_t index) const = 0;
};

}  // namespace platform::broker
