/*
 * Gathers rows as one flat list of values and writes them with multi-row INSERT statements. Add
 * sends each full batch itself; the caller must finish with Flush, because leftover rows are not
 * written on destruction.
 */
#include "db/bulk_insert.h"

#include "platform/base/errors.h"

namespace db {

BulkInserter::BulkInserter(platform::dbserver::Session& session, std::string table,
                           std::vector<std::string> columns)
    : session_(session), table_(std::move(table)), columns_(std::move(columns)) {
  full_batch_ = StatementFor(kRowsPerStatement);
  pending_.reserve(kRowsPerStatement * columns_.size());
}

std::string BulkInserter::StatementFor(std::size_t rows) const {
  std::string sql = "INSERT INTO " + table_ + " (";
  for (std::size_t c = 0; c < columns_.size(); ++c) sql += (c ? ", " : "") + columns_[c];
  sql += ") VALUES ";
  // The numbering runs on across rows to match the flat order of pending_: two columns and two
  // rows give ($1, $2), ($3, $4).
  std::size_t n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t c = 0; c < columns_.size(); ++c)
      sql += (c ? ", $" : "$") + std::to_string(++n);
    sql += ")";
  }
  return sql;
}

void BulkInserter::Add(std::vector<platform::base::Variant> row) {
  if (row.size() != columns_.size()) {
    throw platform::base::EDatabaseError("A row of " + table_ + " needs " +
                                         std::to_string(columns_.size()) + " values");
  }
  for (auto& v : row) pending_.push_back(std::move(v));
  if (pending_.size() == kRowsPerStatement * columns_.size()) Flush();
}

void BulkInserter::Flush() {
  if (pending_.empty()) return;
  // Divides evenly because Add takes only whole rows. Of 250 rows, the last 50 get a statement
  // text built just for them.
  const std::size_t rows = pending_.size() / columns_.size();
  session_.Execute(rows == kRowsPerStatement ? full_batch_ : StatementFor(rows), pending_);
  written_ += static_cast<std::int64_t>(rows);
  pending_.clear();
}

}  // namespace db
