/*
 * Reads the schema a session sees, and finds or builds the translator for it in a cache of the
 * whole process. ReadListing turns the engine's rows into a catalog of column types and, at the
 * same time, a fingerprint string of the same rows. TranslatorFor uses the fingerprint in the
 * cache key, so a changed schema leads to another entry and no entry has to be invalidated. The
 * schema query runs on every call.
 */
#include "platform/dbserver/product/translator_cache.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/text.h"

namespace platform::dbserver {
namespace {

// Table, column, declared type; sorted, so that equal schemas read alike.
constexpr const char* kSqliteColumns = R"(
SELECT m.name, p.name, p.type FROM sqlite_schema m JOIN pragma_table_info(m.name, 'main') p
 WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\'
UNION ALL
SELECT m.name, p.name, p.type FROM sqlite_temp_schema m JOIN pragma_table_info(m.name, 'temp') p
 WHERE m.type IN ('table', 'view')
ORDER BY 1, 2)";

constexpr const char* kPostgresColumns = R"(
SELECT table_name::text, column_name::text, data_type::text FROM information_schema.columns
 WHERE table_schema = current_schema()
ORDER BY 1, 2)";

// The engines' type names, by the words SQLite also goes by; dates before numbers, as
// "TIMESTAMP" would not be mistaken, and "INTERVAL" is no number.
bridge::ValueType TypeOfName(const std::string& declared) {
  const std::string d = base::UpperCase(declared);
  const auto has = [&d](const char* word) { return d.find(word) != std::string::npos; };
  // The first match wins: "timestamp without time zone" is a date and time, "character varying"
  // text and "bigint" a number, while "boolean" matches nothing and stays unknown.
  if (has("DATE") || has("TIMESTAMP")) return bridge::ValueType::kDateTime;
  if (has("CHAR") || has("TEXT") || has("CLOB")) return bridge::ValueType::kText;
  if (has("BLOB") || has("BYTEA")) return bridge::ValueType::kBytes;
  if (has("INT") || has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) {
    return bridge::ValueType::kNumber;
  }
  return bridge::ValueType::kUnknown;
}

struct Listing {
  bridge::Catalog catalog;
  std::string fingerprint;
};

Listing ReadListing(Session& engine) {
  const Result columns =
      engine.Execute(engine.Kind() == EngineKind::kSqlite ? kSqliteColumns : kPostgresColumns);
  Listing listing;
  std::string table;
  std::vector<bridge::Catalog::Column> table_columns;
  const auto flush = [&] {
    if (!table.empty()) listing.catalog.AddTable(table, std::move(table_columns));
    table_columns.clear();
  };
  for (const Row& row : columns.rows) {
    const std::string name = row[0].AsString();
    // The rows of a table must be adjacent, which ORDER BY 1 gives; a new name hands the finished
    // table to the catalog.
    if (!base::SameText(name, table)) {
      flush();
      table = name;
    }
    const std::string type = row[2].IsNull() ? std::string() : row[2].AsString();
    table_columns.push_back({row[1].AsString(), TypeOfName(type)});
    for (const std::string& part : {name, row[1].AsString(), type}) {
      listing.fingerprint += part;
      // Without the separator "AB" and "C" would read like "A" and "BC".
      listing.fingerprint += '\x1f';
    }
  }
  flush();
  return listing;
}

}  // namespace

std::shared_ptr<bridge::StatementTranslator> TranslatorFor(Session& engine) {
  // Kept beyond the sessions that use them: a host opens a session for every call.
  constexpr std::size_t kKeptSchemas = 16;
  struct Kept {
    std::shared_ptr<bridge::StatementTranslator> translator;
    std::uint64_t last_use = 0;
  };
  static std::mutex mutex;
  static std::map<std::string, Kept> translators;
  static std::uint64_t uses = 0;

  Listing listing = ReadListing(engine);
  const std::string key =
      (engine.Kind() == EngineKind::kSqlite ? "S" : "P") + std::move(listing.fingerprint);
  // Locked only after the schema is read, so a slow query holds up no other session; building
  // under the lock keeps two sessions from making the same translator twice.
  std::lock_guard lock(mutex);
  Kept& kept = translators[key];
  kept.last_use = ++uses;
  if (!kept.translator) {
    kept.translator = std::make_shared<bridge::StatementTranslator>(std::move(listing.catalog));
    // The seventeenth schema drives out the least recently used one, never the entry just added,
    // which has the highest last_use. Sessions that hold the erased translator keep it alive
    // through their shared_ptr.
    if (translators.size() > kKeptSchemas) {
      auto oldest = translators.begin();
      for (auto it = translators.begin(); it != translators.end(); ++it) {
        if (it->second.last_use < oldest->second.last_use) oldest = it;
      }
      translators.erase(oldest);
    }
  }
  return kept.translator;
}

}  // namespace platform::dbserver
