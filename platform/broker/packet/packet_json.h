// The native JSON encoding of a DataPacket, as the server's transport carries it. JSON.md
// beside this file describes the layout with an example.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/broker/packet/data_packet.h"
#include "platform/broker/packet/packet_limits.h"

namespace platform::broker {

// The packet as JSON text (UTF-8), and as a JSON value for embedding in a larger message.
// Never throws for a valid packet.
std::string DataPacketToJson(const DataPacket& packet);
nlohmann::ordered_json DataPacketToJsonValue(const DataPacket& packet);

// The packet a JSON text or value describes, built afresh: on failure nothing is returned,
// so a packet assigned from the result keeps its contents.
// THROWS EDataPacketError naming what is wrong: malformed or truncated JSON, a missing or
// unknown member, an unknown field type, a value of the wrong JSON type or one that does
// not parse or suit its field, duplicate field names, an inconsistent change log, or input
// beyond the limits (max_input_bytes applies to the text form only).
DataPacket DataPacketFromJson(std::string_view json, const PacketLimits& limits = {});
DataPacket DataPacketFromJsonValue(const nlohmann::ordered_json& json,
                                   const PacketLimits& limits = {});

}  // namespace platform::broker
