// How the dataset framework's columns travel in data packets: the field type of a packet
// column for each TFieldType, the TFieldType a client dataset gives each packet column
// back, and the values a packet carries for a framework value.
//
//   TFieldType                                    packet type   back to
//   ftString                                      kString       ftString
//   ftFixedChar                                   kFixedChar    ftFixedChar
//   ftWideString                                  kWideString   ftWideString
//   ftGuid                                        kGuid         ftGuid
//   ftSmallint                                    kInt16        ftSmallint
//   ftWord                                        kUInt16       ftWord
//   ftInteger                                     kInt32        ftInteger
//   ftLargeint                                    kInt64        ftLargeint
//   ftAutoInc                                     kAutoInc      ftAutoInc
//   ftBoolean                                     kBoolean      ftBoolean
//   ftFloat                                       kFloat        ftFloat
//   ftCurrency                                    kCurrency     ftCurrency
//   ftBCD, ftFMTBcd                               kBcd          ftBCD
//   ftDate                                        kDate         ftDate
//   ftTime                                        kTime         ftTime
//   ftDateTime, ftTimeStamp                       kDateTime     ftDateTime
//   ftBytes                                       kBytes        ftBytes
//   ftVarBytes                                    kVarBytes     ftVarBytes
//   ftBlob, ftTypedBinary, ftOraBlob,
//     ftParadoxOle, ftDBaseOle, ftFmtMemo         kBlob         ftBlob
//   ftGraphic                                     kGraphic      ftGraphic
//   ftMemo, ftOraClob                             kMemo         ftMemo
//   (wide memo of a desktop client)               kWideMemo     ftMemo
//   ftADT                                         kAdt          ftADT
//   ftArray                                       kArray        ftArray
//   ftDataSet, ftReference, ftVariant,
//     ftInterface, ftIDispatch, ftCursor,
//     ftUnknown                                   none          -
//
// Types without a packet type are left out of packets: a variant or an interface has no
// stored form, and a nested dataset's rows are not kept in a field's value here. A packet
// column of type kDataSet has no column type either, so a client dataset refuses it.
//
// The BCD size conventions differ: a framework column keeps its scale in Size and its
// total digits in Precision; a packet field keeps the digits in size and the scale in
// decimals. A text column of unknown width (Size 0, as an expression of a statement
// reports it) gets the width of its longest value (FitTextWidths).
#pragma once

#include <optional>
#include <vector>

#include "platform/base/variant.h"
#include "platform/broker/packet/data_packet.h"
#include "platform/broker/packet/packet_field.h"
#include "platform/data/db_types.h"
#include "platform/data/field_defs.h"

namespace platform::broker {

// The packet type of a column type; nothing for the types left out of packets.
std::optional<PacketFieldType> PacketTypeOf(data::TFieldType type);
// The column type of a packet type; nothing for kDataSet.
std::optional<data::TFieldType> FieldTypeOf(PacketFieldType type);

// The packet field of a column: name, type, size and attributes, children included.
// size and precision are the framework's (see above). Returns nothing when the column (or
// one of its children) has no packet type.
std::optional<PacketField> PacketFieldOf(const std::string& name, data::TFieldType type,
                                         int size, int precision, bool required,
                                         bool read_only, const std::vector<PacketField>& children);

// The packet fields of column definitions, in their order.
// THROWS base::EDatabaseError "Field 'NAME' cannot be stored in a data packet" for a
// definition whose type has no packet type.
std::vector<PacketField> PacketFieldsOf(const data::TFieldDefs& defs);

// Describes defs as the packet fields, in their order.
// THROWS base::EDatabaseError naming the field for a packet type without column type.
void DescribeFieldDefs(const std::vector<PacketField>& fields, data::TFieldDefs& defs);

// The value a packet column of that type carries for a framework value: the value itself,
// with a date reduced to its day and a time to its time of day, as the packet types keep
// them, and an integer given to a number column as a float; null stays null.
// THROWS base::EVariantError when the value cannot be read as the type's kind.
base::Variant PacketValueOf(const PacketField& field, const base::Variant& value);

// Sets the width of each text field whose size is 0 to its longest value in rows (at
// least 1). rows hold one value per field.
void FitTextWidths(std::vector<PacketField>& fields, const std::vector<PacketValues>& rows);

}  // namespace platform::broker
