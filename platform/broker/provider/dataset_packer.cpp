/*
 * Copies a dataset into a packet in one forward pass. The field list is settled first, each row is
 * then read through it, and text widths are fitted once the rows are known. Two lists built in
 * step tie each packet field to the dataset field that supplies its values.
 */
#include "platform/broker/provider/dataset_packer.h"

#include <optional>
#include <vector>

#include "platform/broker/client/packet_field_types.h"
#include "platform/data/field_classes.h"

namespace platform::broker {
namespace {

using data::TField;

// Descends through object fields recursively. One child without a packet type drops the whole
// object field, not just that child.
std::optional<PacketField> PacketFieldOfField(const TField& field) {
  std::vector<PacketField> children;
  if (const auto* object = dynamic_cast<const data::TObjectField*>(&field)) {
    for (const TField* child : object->Fields()) {
      std::optional<PacketField> packed = PacketFieldOfField(*child);
      if (!packed) return std::nullopt;
      children.push_back(std::move(*packed));
    }
  }
  int precision = 0;
  if (const auto* bcd = dynamic_cast<const data::TBCDField*>(&field)) precision = bcd->Precision();
  std::optional<PacketField> packed =
      PacketFieldOf(field.FieldName(), field.DataType(), field.Size(), precision, field.Required(),
                    field.ReadOnly(), children);
  if (packed) packed->hidden = field.ProviderFlags().Contains(data::pfHidden);
  return packed;
}

}  // namespace

DataPacket PackDataSet(data::TDataSet& dataset, int max_rows) {
  std::vector<TField*> packed_fields;
  std::vector<PacketField> fields;
  for (TField* field : dataset.Fields()) {
    if (field->FieldKind() != data::fkData) continue;
    std::optional<PacketField> packed = PacketFieldOfField(*field);
    if (!packed) continue;
    packed_fields.push_back(field);
    fields.push_back(std::move(*packed));
  }
  std::vector<PacketValues> rows;
  if (max_rows > 0) rows.reserve(static_cast<std::size_t>(max_rows));
  // With max_rows 2 and five rows left, two are packed and Next leaves the cursor on the third,
  // where a later call can go on. With 0 the body does not run and the packet has fields only.
  while (!dataset.Eof() && (max_rows < 0 || static_cast<int>(rows.size()) < max_rows)) {
    PacketValues values;
    values.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      values.push_back(PacketValueOf(fields[i], packed_fields[i]->Value()));
    }
    rows.push_back(std::move(values));
    dataset.Next();
  }
  // Must precede SetFields, which moves the fields away.
  FitTextWidths(fields, rows);
  DataPacket packet;
  packet.SetFields(std::move(fields));
  for (PacketValues& values : rows) packet.AddRow(std::move(values));
  return packet;
}

}  // namespace platform::broker
