/*
 * Implements the test database on an in-memory SQLite connection that lives as long as the object.
 * The constructor registers the session functions, creates the fixture tables and adds the session
 * row; after that statements go through one prepare, bind, step and finalize path. Values leave it
 * as text or null, so that rows can be compared with literals, and engine errors leave it as
 * exceptions.
 */
#include <sqlite3.h>

#include <charconv>
#include <ctime>
#include <stdexcept>

#include "fixture_schema.h"
#include "test_database.h"

namespace platform::dbserver::bridge::testing {
namespace {

// to_chars writes the shortest text that reads back as the same double and adds no terminator,
// hence the explicit end pointer. 1000.0 gives "1000" and 3.5 gives "3.5", but 100000.0 gives
// "1e+05", which is shorter than its plain digits.
std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// SQLITE_TRANSIENT makes SQLite copy the text before the call returns; Now depends on this, since
// it passes a local buffer.
void ReturnText(sqlite3_context* context, const char* text) {
  sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

void SessionId(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_double(c, 77); }
void Spid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_double(c, 55); }
// Local time in the same fixed-width form as the fixture's date texts, so comparing two such texts
// also orders them by time.
void Now(sqlite3_context* c, int, sqlite3_value**) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  ReturnText(c, text);
}
// Reports an error instead of a value, which makes sqlite3_step fail and Query throw with this
// message.
void OraTooManyRows(sqlite3_context* c, int, sqlite3_value**) {
  sqlite3_result_error(c, "ORA-01427: single-row subquery returns more than one row", -1);
}
void MssTooManyRows(sqlite3_context* c, int, sqlite3_value**) {
  sqlite3_result_error(c, "Subquery returned more than 1 value.", -1);
}

class SqliteTestDatabase : public TestDatabase {
 public:
  SqliteTestDatabase() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
      throw std::runtime_error("sqlite3_open failed");
    struct Function {
      const char* name;
      void (*call)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"ora_sessionid", SessionId},
                     {"ora_sysdate", Now},
                     {"mss_spid", Spid},
                     {"mss_getdate", Now},
                     {"ora_too_many_rows", OraTooManyRows},
                     {"mss_too_many_rows", MssTooManyRows}};
    for (const Function& f : functions) {
      sqlite3_create_function(db_, f.name, 0, SQLITE_UTF8, nullptr, f.call, nullptr, nullptr);
    }
    for (const std::string& ddl : FixtureDdl(Engine::kSqlite)) Execute(ddl);
    // 12 and 77 must agree with kFixtureSid and kFixtureSessionId, and 77 with what SessionId
    // returns, so that looking up the session by AUDSID finds SID 12.
    Execute("INSERT INTO V$SESSION (SID, AUDSID) VALUES (12, 77)");
  }
  ~SqliteTestDatabase() override { sqlite3_close(db_); }

  Engine engine() const override { return Engine::kSqlite; }

  void Execute(const std::string& sql) override { Query(sql, {}); }

  // Prepares only the first statement of the text, so callers pass one statement per call.
  std::vector<Row> Query(const std::string& sql, const std::vector<Cell>& params) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      if (params[i]) {
        sqlite3_bind_text(stmt, index, params[i]->c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, index);
      }
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL:
            row.emplace_back(std::nullopt);
            break;
          case SQLITE_INTEGER:
          case SQLITE_FLOAT:
            // Integers are read as doubles too, so 3 and 3.0 both come back as "3"; integers are
            // exact up to 2^53.
            row.emplace_back(NumberText(sqlite3_column_double(stmt, c)));
            break;
          default:
            row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    // The message is copied before finalize, which may change the connection's error state, and
    // finalize comes before the throw so that a failed statement is released too.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error(message + " in: " + sql);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<TestDatabase> OpenSqliteFixture() { return std::make_unique<SqliteTestDatabase>(); }

}  // namespace platform::dbserver::bridge::testing
