/*
 * Runs the parser, the analyzer and the printer over one text and gathers their results into a
 * Translation. StatementTranslator puts a cache in front of that: a lookup under a shared lock,
 * the translation with no lock held, then an insert under an exclusive lock. Stored translations
 * are const and shared, so callers may keep one while other threads add more.
 */
#include "platform/dbserver/bridge/statement_translator.h"

#include <mutex>

#include "platform/dbserver/bridge/sql_lexer.h"
#include "platform/dbserver/bridge/sql_parser.h"
#include "platform/dbserver/bridge/sql_printer.h"
#include "platform/dbserver/bridge/statement_analyzer.h"

namespace platform::dbserver::bridge {

Translation TranslateStatement(Dialect dialect, Engine engine, std::string_view text,
                               const Catalog& catalog) {
  Statement statement = ParseStatement(dialect, text);
  AnalyzeStatement(statement, dialect, catalog, text);
  Translation translation;
  translation.kind = statement.kind;
  translation.parameter_names = ParameterNames(text);
  std::unique_ptr<SqlPrinter> printer =
      engine == Engine::kSqlite ? MakeSqlitePrinter(text) : MakePostgresPrinter(text);
  // The same name list goes to the printer and to the caller, so placeholder numbers and binding
  // order agree.
  translation.text = printer->Print(statement, translation.parameter_names);
  // An INSERT may carry a query too, but its columns are not a result.
  if (statement.kind == StatementKind::kSelect) {
    for (const OutputColumn& column : statement.query->columns) {
      translation.column_names.push_back(column.name);
      translation.column_types.push_back(column.type);
    }
  }
  translation.setting_name = statement.setting_name;
  translation.setting_value = statement.setting_value;
  return translation;
}

std::string StatementTranslator::Key(Dialect dialect, Engine engine, std::string_view text) {
  std::string key;
  key.reserve(text.size() + 2);
  // One character each at fixed places keeps equal texts of different dialects or engines apart:
  // enum values 0 and 1 give a key that starts with 01.
  key.push_back(static_cast<char>('0' + static_cast<int>(dialect)));
  key.push_back(static_cast<char>('0' + static_cast<int>(engine)));
  key.append(text);
  return key;
}

std::shared_ptr<const Translation> StatementTranslator::Translate(Dialect dialect, Engine engine,
                                                                  std::string_view text) {
  const std::string key = Key(dialect, engine, text);
  {
    std::shared_lock lock(mutex_);
    const auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
  }
  // Translated outside the lock; when two threads race, the first stored result wins and
  // both callers get that same object.
  auto translation =
      std::make_shared<const Translation>(TranslateStatement(dialect, engine, text, catalog_));
  std::unique_lock lock(mutex_);
  return cache_.emplace(key, std::move(translation)).first->second;
}

std::size_t StatementTranslator::CachedCount() const {
  std::shared_lock lock(mutex_);
  return cache_.size();
}

}  // namespace platform::dbserver::bridge
