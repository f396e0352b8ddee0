/*
 * Converts statement parameters to and from the nested arrays in which they travel. Unpacking
 * works in two passes: the first resolves names and checks the entries, the second writes to the
 * parameters.
 */
#include "platform/broker/provider/provider_support.h"

#include <optional>
#include <vector>

#include "platform/base/errors.h"
#include "platform/data/params.h"

namespace platform::broker {

using base::Variant;
using base::VariantArray;

Variant PackParams(const data::TParams& params) {
  if (params.Count() == 0) return Variant::Null();
  VariantArray packed;
  for (int i = 0; i < params.Count(); ++i) {
    const data::TParam& param = params[i];
    packed.emplace_back(VariantArray{param.Name(), param.Value(),
                                     static_cast<int>(param.DataType()),
                                     static_cast<int>(param.ParamType())});
  }
  return packed;
}

// Every entry is checked before any parameter changes, so a bad list changes nothing.
void UnpackParams(const Variant& packed, data::TParams& params) {
  // A clear list leaves the parameters as they are; it does not reset their values.
  if (packed.IsClear()) return;
  const auto invalid = [] { throw base::EDataPacketError("Invalid parameter list"); };
  if (packed.Kind() != base::VariantKind::kArray) invalid();
  // Both pointers refer into the caller's params and packed, so neither may be restructured
  // between the two passes.
  struct Assignment {
    data::TParam* param;
    const Variant* value;
    std::optional<data::TFieldType> type;
  };
  std::vector<Assignment> assignments;
  for (const Variant& entry : packed.AsArray()) {
    // The size test has to precede the access to element 0.
    if (entry.Kind() != base::VariantKind::kArray || entry.AsArray().size() < 2 ||
        entry.AsArray()[0].Kind() != base::VariantKind::kText) {
      invalid();
    }
    const VariantArray& fields = entry.AsArray();
    Assignment assignment{&params.ParamByName(fields[0].AsString()), &fields[1], std::nullopt};
    // The type is optional: [name, value] keeps the parameter's present type. A fourth element is
    // accepted but not read.
    if (fields.size() > 2 && !fields[2].IsClear()) {
      if (fields[2].Kind() != base::VariantKind::kInteger) invalid();
      const std::int64_t type = fields[2].AsInt64();
      if (type < 0 || type >= data::kFieldTypeCount) invalid();
      assignment.type = static_cast<data::TFieldType>(type);
    }
    assignments.push_back(assignment);
  }
  for (const Assignment& assignment : assignments) {
    // The type goes first, so that the value is assigned under the new type.
    if (assignment.type) assignment.param->SetDataType(*assignment.type);
    assignment.param->SetValue(*assignment.value);
  }
}

}  // namespace platform::broker
