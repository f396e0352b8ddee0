/*
 * Runs one statement straight through libsqlite3 on a read-only connection and reads its rows as
 * they are stepped. The statement is prepared once and kept for the object's life, so every run
 * has to bind, step to the end and reset, in that order. The plan uses a separate short-lived
 * statement with the same bindings, which leaves the kept one untouched.
 */
#include <sqlite3.h>

#include <stdexcept>

#include "bench/dbserver/native_runner.h"

namespace bench {
namespace {

class SqliteRunner : public NativeRunner {
 public:
  SqliteRunner(const std::string& path, const std::string& sql) : sql_(sql) {
    // The prepare is tried only if the open succeeded; the persistent flag tells SQLite that the
    // statement will be kept and reused.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
            SQLITE_OK) {
      // Copied before the close, because SQLite owns the message's memory.
      const std::string message = sqlite3_errmsg(db_);
      sqlite3_close_v2(db_);
      throw std::runtime_error("SQLite: " + message);
    }
  }
  ~SqliteRunner() override {
    sqlite3_finalize(statement_);
    sqlite3_close_v2(db_);
  }

  std::size_t Run(const std::vector<NativeValue>& values) override {
    Bind(statement_, values);
    std::size_t rows = 0;
    int rc = SQLITE_ROW;
    std::size_t touched = 0;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
      ++rows;
      for (int c = 0, n = sqlite3_column_count(statement_); c < n; ++c) {
        // Reads each value by its stored type: an integer 7 adds 1, a text of 7 bytes adds 7, and
        // nulls and blobs add nothing.
        switch (sqlite3_column_type(statement_, c)) {
          case SQLITE_INTEGER:
            touched += sqlite3_column_int64(statement_, c) != 0;
            break;
          case SQLITE_FLOAT:
            touched += sqlite3_column_double(statement_, c) != 0;
            break;
          case SQLITE_TEXT:
            touched += static_cast<std::size_t>(sqlite3_column_bytes(statement_, c));
            break;
          default:
            break;
        }
      }
    }
    // Reset comes before the check, so that even after a failed step the statement can be bound
    // again.
    sqlite3_reset(statement_);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    sink_ += touched;
    return rows;
  }

  std::vector<std::string> Plan(const std::vector<NativeValue>& values) override {
    sqlite3_stmt* explain = nullptr;
    if (sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + sql_).c_str(), -1, &explain, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    Bind(explain, values);
    std::vector<std::string> lines;
    while (sqlite3_step(explain) == SQLITE_ROW) {
      // Column 3 of EXPLAIN QUERY PLAN is the readable description of the step.
      lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3)));
    }
    sqlite3_finalize(explain);
    return lines;
  }

 private:
  static void Bind(sqlite3_stmt* statement, const std::vector<NativeValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // SQLite counts parameters from 1, so values[0] goes to ?1.
      const int index = static_cast<int>(i) + 1;
      if (values[i]) {
        sqlite3_bind_text(statement, index, values[i]->c_str(), -1, SQLITE_TRANSIENT);
      } else {
        // Bindings survive a reset, so without this an absent value would keep the one from the
        // previous run.
        sqlite3_bind_null(statement, index);
      }
    }
  }

  std::string sql_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  std::size_t sink_ = 0;  // keeps the reads from being optimised away
};

}  // namespace

std::unique_ptr<NativeRunner> OpenNativeSqlite(const std::string& path, const std::string& sql) {
  return std::make_unique<SqliteRunner>(path, sql);
}

}  // namespace bench
