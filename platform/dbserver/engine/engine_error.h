// What an engine refused, in terms both engines share. Each back end turns its native
// error into an EngineError in exactly one place (its error.cpp), so that the stand-ins
// above can report the product's own error for it without knowing the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform::dbserver {

// The neutral classification of a refused statement.
enum class ErrorKind : std::uint8_t {
  kOther,
  kUniqueViolation,          // primary key, unique key or unique index
  kNotNullViolation,         // INSERT and UPDATE alike
  kForeignKeyMissingParent,  // a child row names a parent that does not exist
  kForeignKeyExistingChild,  // a parent row that child rows still name was deleted or changed
  kCheckViolation,
};

const char* ErrorKindName(ErrorKind kind);

// Fields of a refusal, each empty where the engine gives it not and it cannot be recovered.
// PostgreSQL names the constraint and its table itself. SQLite names neither for a unique
// key nor a foreign key: its back end reads the names from the table texts it keeps and,
// for a foreign key, runs the refused statement once more with keys deferred to learn
// which key it breaks (sqlite/error.cpp). PostgreSQL reports names folded to lower case
// unless they were quoted.
struct EngineErrorInfo {
  ErrorKind kind = ErrorKind::kOther;
  // The engine's own code as text: a PostgreSQL SQLSTATE ("23505") or an SQLite result
  // code name ("SQLITE_CONSTRAINT_UNIQUE").
  std::string engine_code;
  std::string constraint;            // name of the violated constraint (unique, foreign key, check)
  std::string table;                 // table of the constraint; for foreign keys the child table
  std::vector<std::string> columns;  // not-null: the column; SQLite unique: the key columns
  std::string parent_table;          // foreign keys: the referenced table
  std::string detail;                // PostgreSQL's detail line (the key values)
};

// A statement, commit or connection the engine refused. ErrorCode() is the engine's number:
// the SQLite extended result code, or the PostgreSQL SQLSTATE in the server's own integer
// encoding (six bits a character, first character lowest). Message() is the engine's
// message, converted to Windows-1252.
class EngineError : public base::ENativeDatabaseError {
 public:
  EngineError(int native_code, std::string message, EngineErrorInfo info)
      : ENativeDatabaseError(native_code, std::move(message)), info_(std::move(info)) {}

  const EngineErrorInfo& Info() const noexcept { return info_; }
  ErrorKind Kind() const noexcept { return info_.kind; }

 private:
  EngineErrorInfo info_;
};

}  // namespace platform::dbserver
