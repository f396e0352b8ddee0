/*
 * Turns the failed changes of a delta into a packet. Each reported change becomes a bare list of
 * values kept in rows_, and the columns that describe those values are put together only at the
 * end. The three values Add appends must therefore stay in the same order as the three fields
 * Finish appends.
 */
#include "platform/broker/provider/error_result.h"

#include "platform/base/errors.h"
#include "platform/broker/client/packet_field_types.h"

namespace platform::broker {

ErrorResultBuilder::ErrorResultBuilder(const DataPacket& delta) : delta_(delta) {
  for (std::string_view name : {kErrorMessageField, kErrorCodeField, kUpdateKindField}) {
    if (delta.FindField(name) != DataPacket::kNoField) {
      throw base::EDataPacketError("The delta has a column named " + std::string(name) +
                                   ", which its error result needs for itself");
    }
  }
}

void ErrorResultBuilder::Add(std::size_t change, const std::string& message, int error_code) {
  const ChangeRecord& record = delta_.Changes()[change];
  const std::vector<PacketRow>& stored = delta_.Rows();
  PacketValues values;
  switch (record.kind) {
    case ChangeKind::kModified:
      values = stored[record.new_row].values;
      // An empty value in the new row means the change left that field alone, so the old row
      // supplies it: old (1, A) with new (empty, B) gives (1, B). A null is not empty and stays.
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].IsEmpty()) values[i] = stored[record.old_row].values[i];
      }
      break;
    case ChangeKind::kInserted: values = stored[record.new_row].values; break;
    case ChangeKind::kDeleted: values = stored[record.old_row].values; break;
  }
  for (base::Variant& value : values) {
    if (value.IsEmpty()) value = base::Variant::Null();
  }
  values.emplace_back(message);
  values.emplace_back(static_cast<std::int64_t>(error_code));
  values.emplace_back(static_cast<std::int64_t>(record.kind));
  rows_.push_back(std::move(values));
}

base::Variant ErrorResultBuilder::Finish() {
  std::vector<PacketField> fields = delta_.Fields();
  const auto add = [&](std::string_view name, PacketFieldType type) {
    PacketField field;
    field.name = std::string(name);
    field.type = type;
    fields.push_back(std::move(field));
  };
  add(kErrorMessageField, PacketFieldType::kString);
  add(kErrorCodeField, PacketFieldType::kInt32);
  add(kUpdateKindField, PacketFieldType::kInt16);
  // Must come before the loop below, which moves the values out of rows_.
  FitTextWidths(fields, rows_);
  DataPacket result;
  result.SetFields(std::move(fields));
  for (PacketValues& values : rows_) result.AddRow(std::move(values));
  // Count returns 0 from here on, so read it before calling Finish.
  rows_.clear();
  return PacketToVariant(std::move(result));
}

}  // namespace platform::broker
