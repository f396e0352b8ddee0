// The client-dataset XML datapacket encoding of a DataPacket, the form desktop clients load
// and save. FORMAT.md beside this file lists what the encoding relies on and which parts
// were checked against an independent reader.
//
// Written as UTF-8 with a declaration that says so. Read as UTF-8 when declared (or when the
// text is valid UTF-8 and declares nothing) and as Windows-1252 when declared so or when an
// undeclared text is not UTF-8, as the classic writers leave it.
#pragma once

#include <string>
#include <string_view>

#include "platform/broker/packet/data_packet.h"
#include "platform/broker/packet/packet_limits.h"

namespace platform::broker {

// The packet as an XML document.
// THROWS EDataPacketError when a field or parameter name cannot be an XML name (or is
// "RowState"), or a text holds a control character that XML cannot carry.
std::string DataPacketToXml(const DataPacket& packet);

// The packet an XML document describes, built afresh: on failure nothing is returned, so a
// packet assigned from the result keeps its contents.
// THROWS EDataPacketError naming what is wrong: malformed or truncated XML, a missing
// element, an unknown field type, a value that does not parse or suit its field, duplicate
// field names, an inconsistent change log, or input beyond the limits.
DataPacket DataPacketFromXml(std::string_view xml, const PacketLimits& limits = {});

}  // namespace platform::broker
