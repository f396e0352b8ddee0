// Packing a dataset's rows into a data packet, as a provider hands them to its clients.
//
// The packet's fields are the dataset's data fields in the order of its Fields (its
// persistent fields in their declared order when it has them, otherwise one default field
// per column); calculated and lookup fields are the client's business and are left out,
// and so are fields whose type has no packet type (packet_field_types.h). A field's size,
// Required and ReadOnly travel with it; a field with pfHidden in its ProviderFlags is
// marked hidden. A text field of unknown width takes the width of its longest value.
#pragma once

#include "platform/broker/packet/data_packet.h"
#include "platform/data/dataset.h"

namespace platform::broker {

// Packs the rows of dataset from its current row on, at most max_rows of them (all for a
// negative max_rows, none for 0), and leaves the cursor on the row after the last packed
// (Eof when every row was packed).
// REQUIRES: dataset is open and in browse mode.
// THROWS EDataPacketError when a value cannot be carried by its field's packet type, and
// what reading the dataset throws.
DataPacket PackDataSet(data::TDataSet& dataset, int max_rows = -1);

}  // namespace platform::broker
