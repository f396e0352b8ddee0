// Inserts many rows into one table quickly: rows are gathered and written many to a
// statement ("INSERT ... VALUES (...), (...)"), so that one prepared text serves every full
// batch. The caller brackets the work with a transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/variant.h"
#include "platform/dbserver/engine/engine.h"

namespace db {

class BulkInserter {
 public:
  static constexpr std::size_t kRowsPerStatement = 100;

  // REQUIRES: `session` outlives the inserter. Nothing is written before Add fills a batch
  // or Flush is called.
  BulkInserter(platform::dbserver::Session& session, std::string table,
               std::vector<std::string> columns);

  // REQUIRES: one value per column. THROWS what the session's Execute throws, when a full
  // batch is written.
  void Add(std::vector<platform::base::Variant> row);
  // Writes what is gathered. THROWS as Add.
  void Flush();

  std::int64_t RowsWritten() const { return written_; }

 private:
  std::string StatementFor(std::size_t rows) const;

  platform::dbserver::Session& session_;
  std::string table_;
  std::vector<std::string> columns_;
  std::vector<platform::base::Variant> pending_;
  std::string full_batch_;
  std::int64_t written_ = 0;
};

}  // namespace db
