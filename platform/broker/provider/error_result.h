// The error result of applying a delta: one row per change record that failed, in the
// order they were tried, with the record's values (a deletion's old values, an insertion's
// new values, a modification's new values over its old ones) followed by three columns:
//
//   ERROR_MESSAGE  string  the failure's message
//   ERROR_CODE     int32   the database's native error number; 0 for other failures
//   UPDATE_KIND    int16   the record's kind: 0 modified, 1 inserted, 2 deleted
//
// A client dataset loads it like any packet; it has no rows when nothing failed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/broker/packet/data_packet.h"

namespace platform::broker {

inline constexpr std::string_view kErrorMessageField = "ERROR_MESSAGE";
inline constexpr std::string_view kErrorCodeField = "ERROR_CODE";
inline constexpr std::string_view kUpdateKindField = "UPDATE_KIND";

class ErrorResultBuilder {
 public:
  // delta: the delta whose failed records are reported; it must outlive the builder.
  // THROWS EDataPacketError when the delta already has a column of one of the three names.
  explicit ErrorResultBuilder(const DataPacket& delta);

  // Reports change record number change of the delta.
  void Add(std::size_t change, const std::string& message, int error_code);
  int Count() const { return static_cast<int>(rows_.size()); }
  base::Variant Finish();

 private:
  const DataPacket& delta_;
  std::vector<PacketValues> rows_;
};

}  // namespace platform::broker
