// How each packet field type is spelled in the XML encoding: a fieldtype name and an
// optional SUBTYPE. Shared by the XML writer and reader.
#pragma once

#include <optional>
#include <string_view>

#include "platform/broker/packet/packet_field.h"

namespace platform::broker::xml {

struct XmlFieldType {
  std::string_view fieldtype;
  std::string_view subtype;  // empty when the type has none
};

XmlFieldType XmlTypeOf(PacketFieldType type);

// The packet type of a fieldtype and SUBTYPE (both compared without regard to case);
// has_width tells a fixed-width bin.hex (bytes) from a blob. Nothing when the pair is unknown.
std::optional<PacketFieldType> PacketTypeOf(std::string_view fieldtype, std::string_view subtype,
                                            bool has_width);

}  // namespace platform::broker::xml
