// packet_bench: the data broker's cost for a large result. The same rows (a vehicle-list
// shape: four texts, three numbers, a date) are read three ways, interleaved round by
// round in one process:
//
//   direct    straight from SQLite through libsqlite3, each value into a Variant;
//   packet    a provider's data packet of a dataset over the same statement (the dataset
//             fetching every row on open, then the packing);
//   load      a client dataset loading that packet (columns, rows, index of the rows).
//
// The report gives each way's median in rows per second and the ratio of packet and load
// to direct. Times only ever appear here, never in tests.
//
//   broker_packet_bench [--rows N] [--rounds N]
//
// Exit status: 0 measured, 1 a run failed, 2 bad arguments.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/broker/client/client_dataset.h"
#include "platform/broker/provider/dataset_provider.h"
#include "platform/data/dataset.h"

namespace {

using platform::base::Variant;
using platform::data::TFieldType;
using platform::data::TRecordBuffer;

constexpr const char* kSelect =
    "SELECT CDVIATURA, NMVIATURA, CDFILIAL, NRPLACA, VRPESOUTIL, VRVOLUMEUTIL, QTTRANSP, "
    "DTHRENTGRADE FROM VIATURA ORDER BY CDVIATURA";

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    Check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db, "prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    Check(rc, db_, "step");
    return rc == SQLITE_ROW;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Fill(sqlite3* db, int rows) {
  Check(sqlite3_exec(db,
                     "CREATE TABLE VIATURA (CDVIATURA TEXT, NMVIATURA TEXT, CDFILIAL TEXT, "
                     "NRPLACA TEXT, VRPESOUTIL REAL, VRVOLUMEUTIL REAL, QTTRANSP REAL, "
                     "DTHRENTGRADE REAL)",
                     nullptr, nullptr, nullptr),
        db, "create");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  Statement insert(db, "INSERT INTO VIATURA VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < rows; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "V%07d", i);
    const std::string name = "Caminhao da transportadora " + std::to_string(i % 97);
    sqlite3_bind_text(insert.get(), 1, code, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 3, i % 2 == 0 ? "0001" : "0002", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 4, "ABC1234", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert.get(), 5, 1000.0 + i % 500);
    sqlite3_bind_double(insert.get(), 6, 30.5 + i % 7);
    sqlite3_bind_double(insert.get(), 7, i % 13);
    sqlite3_bind_double(insert.get(), 8, 46000.0 + i % 30);
    insert.Step();
    sqlite3_reset(insert.get());
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

Variant ColumnValue(sqlite3_stmt* stmt, int column, TFieldType type) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return Variant::Null();
  switch (type) {
    case platform::data::ftString:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    case platform::data::ftDateTime:
      return Variant::FromDateTime(sqlite3_column_double(stmt, column));
    default: return sqlite3_column_double(stmt, column);
  }
}

const TFieldType kTypes[] = {platform::data::ftString,   platform::data::ftString,
                             platform::data::ftString,   platform::data::ftString,
                             platform::data::ftFloat,    platform::data::ftFloat,
                             platform::data::ftFloat,    platform::data::ftDateTime};
const int kSizes[] = {8, 40, 4, 7, 0, 0, 0, 0};

// Every row of the statement as values; the direct way.
std::vector<TRecordBuffer> ReadAll(sqlite3* db) {
  Statement select(db, kSelect);
  std::vector<TRecordBuffer> rows;
  while (select.Step()) {
    TRecordBuffer row;
    row.reserve(std::size(kTypes));
    for (int c = 0; c < static_cast<int>(std::size(kTypes)); ++c) {
      row.push_back(ColumnValue(select.get(), c, kTypes[c]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A dataset that fetches every row of the statement when it opens, as the drivers do.
class TSqliteQuery : public platform::data::TDataSet {
 public:
  explicit TSqliteQuery(sqlite3* db) : db_(db) {}

 protected:
  void InternalOpen() override {
    FieldDefs().Clear();
    sqlite3_stmt* probe = nullptr;
    Check(sqlite3_prepare_v2(db_, kSelect, -1, &probe, nullptr), db_, "prepare");
    for (int c = 0; c < static_cast<int>(std::size(kTypes)); ++c) {
      FieldDefs().Add(sqlite3_column_name(probe, c), kTypes[c], kSizes[c]);
    }
    sqlite3_finalize(probe);
    rows_ = ReadAll(db_);
  }
  void InternalClose() override { rows_.clear(); }
  int InternalRowCount() const override { return static_cast<int>(rows_.size()); }
  void InternalReadRow(int row, TRecordBuffer& record) const override { record = rows_[row]; }

 private:
  sqlite3* db_;
  std::vector<TRecordBuffer> rows_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(int rows, int rounds) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(":memory:", &raw) != SQLITE_OK) throw std::runtime_error("cannot open SQLite");
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  Fill(db.get(), rows);

  TSqliteQuery query(db.get());
  platform::broker::TDataSetProvider provider;
  provider.SetDataSet(&query);
  std::vector<double> direct, packet, load;
  for (int round = 0; round < rounds; ++round) {
    std::size_t direct_rows = 0;
    direct.push_back(Seconds([&] { direct_rows = ReadAll(db.get()).size(); }));
    Variant data;
    packet.push_back(Seconds([&] { data = provider.Data(); }));
    platform::broker::TClientDataSet client;
    load.push_back(Seconds([&] { client.SetData(data); }));
    if (direct_rows != static_cast<std::size_t>(rows) || client.RecordCount() != rows) {
      throw std::runtime_error("row counts differ");
    }
  }
  const double d = Median(direct), p = Median(packet), l = Median(load);
  std::printf("rows %d, rounds %d (medians)\n", rows, rounds);
  std::printf("  direct  %12.0f rows/s\n", rows / d);
  std::printf("  packet  %12.0f rows/s   %.2fx direct\n", rows / p, p / d);
  std::printf("  load    %12.0f rows/s   %.2fx direct\n", rows / l, l / d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100'000;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--rows" || arg == "--rounds") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value <= 0) return 2;
      (arg == "--rows" ? rows : rounds) = value;
    } else {
      std::fprintf(stderr, "usage: broker_packet_bench [--rows N] [--rounds N]\n");
      return 2;
    }
  }
  try {
    return Run(rows, rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "broker_packet_bench: %s\n", e.what());
    return 1;
  }
}
