// StatementTranslator: the dialect bridge's entry point. It turns a statement text written
// for Oracle (8i/9i) or SQL Server (2000) into SQLite 3.40 or PostgreSQL 15 text that gives
// the product's results: Oracle's empty text as null and null-tolerant '||', SQL Server's
// '+' on texts, each product's place of nulls in ORDER BY, byte order for texts, the
// products' functions and session values (session_functions.h), and Oracle's (+) outer
// joins as LEFT JOINs. A construct it does not know fails with a TranslateError naming it.
//
// Each distinct (dialect, engine, text) is translated once and kept; the translator owns
// the cache and a copy of the catalog. Thread-safe: any number of threads may call
// Translate at once.
//
// Table and column names are printed as written and unquoted, so PostgreSQL folds them to
// lower case (V$SESSION is the relation v$session there) and reports result columns in
// lower case: Translation::column_names has the names the product would report.
// Date-times, numbers and texts are bound and stored in the session's own representation;
// the bridge never puts a parameter value into the text.
//
// Sketch of use by a session:
//   auto t = translator.Translate(Dialect::kOracle, Engine::kSqlite, text);
//   prepare t->text; bind the value of parameter t->parameter_names[i] to ?(i + 1);
//   kCommit / kRollback / kSessionSetting are for the session to carry out itself.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dbserver/bridge/catalog.h"
#include "platform/dbserver/bridge/dialect.h"
#include "platform/dbserver/bridge/translate_error.h"
#include "platform/dbserver/bridge/translation.h"

namespace platform::dbserver::bridge {

// One translation without the cache.
// THROWS TranslateError for a malformed text or an unknown construct.
Translation TranslateStatement(Dialect dialect, Engine engine, std::string_view text,
                               const Catalog& catalog);

class StatementTranslator {
 public:
  explicit StatementTranslator(Catalog catalog) : catalog_(std::move(catalog)) {}

  // The translation of `text`, from the cache when it was asked before. Failures are not
  // kept: the same text fails again.
  // THROWS TranslateError as TranslateStatement does.
  std::shared_ptr<const Translation> Translate(Dialect dialect, Engine engine,
                                               std::string_view text);

  std::size_t CachedCount() const;

 private:
  static std::string Key(Dialect dialect, Engine engine, std::string_view text);

  const Catalog catalog_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Translation>> cache_;
};

}  // namespace platform::dbserver::bridge
