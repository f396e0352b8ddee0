/*
 * Turns a message into a thrown database error.
 */
#include "platform/data/db_errors.h"

namespace platform::data {

void DatabaseError(const std::string& message) { throw base::EDatabaseError(message); }

}  // namespace platform::data
