// Bounds that the packet readers enforce on what they are given, so that a malformed or
// hostile packet ends in an EDataPacketError instead of exhausting memory or the stack.
// A reader's memory stays within a small multiple of the input (about ten times for JSON,
// whose parsed form is larger than the text), so max_input_bytes is the bound that matters
// most; the others make the error say what was too large.
#pragma once

#include <cstddef>

namespace platform::broker {

struct PacketLimits {
  std::size_t max_input_bytes = std::size_t{64} << 20;  // encoded text of one packet
  std::size_t max_rows = 1'000'000;                     // stored rows, nested rows included
  std::size_t max_fields = 4096;                        // definitions, nested ones included
  std::size_t max_depth = 8;                            // nesting of ADT, array, dataset fields
  std::size_t max_value_bytes = std::size_t{32} << 20;  // one decoded text or binary value
};

}  // namespace platform::broker
