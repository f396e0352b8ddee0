// The database of the distribution-grid server: every table and column its statements
// name, described once and printed as DDL for each engine, so that SQLite and PostgreSQL
// get the same tables.
//
// Naming, which the database error translation depends on:
//   - primary keys  PK_<table>: cutting the first three characters of a parent key's name
//                   gives the parent table;
//   - foreign keys  FK_<child>_<parent>, and FK_<child>_<parent>_2 for a second key from the
//                   same child to the same parent: the name starts with FK;
//   - checks        CK_<table>_<column>;
//   - indexes       IX_<table>_<what they serve>.
// Names are upper case as written here. SQLite keeps them so; PostgreSQL folds the
// unquoted names to lower case, and the layers above compare names ignoring case.
//
// Types: text columns are VARCHAR(width) comparing by their bytes (PostgreSQL COLLATE "C");
// the products' NUMBER columns are DOUBLE PRECISION; date-times keep seconds (SQLite stores
// the engine layer's text form, PostgreSQL timestamp(3)); large objects are bytes. Every
// primary-key column is NOT NULL (SQLite would allow null in a key otherwise).
//
// Table descriptions go into TABELA (NMTABELABD upper case, DSTABELABD the text users see).
// The counters of the counter procedures live in CONTADOR, one row a counter name.
#pragma once

#include <string>
#include <vector>

#include "platform/dbserver/engine/engine.h"

namespace db {

enum class ColumnKind { kText, kNumber, kInteger, kDateTime, kBytes };

struct ColumnDef {
  std::string name;
  ColumnKind kind = ColumnKind::kText;
  int width = 0;  // text only
  bool not_null = false;
};

struct ForeignKeyDef {
  std::string name;
  std::vector<std::string> columns;
  std::string parent;
  std::vector<std::string> parent_columns;  // the parent's primary key, in its order
};

struct CheckDef {
  std::string name;
  std::string condition;  // SQL both engines read alike
};

struct IndexDef {
  std::string name;
  std::vector<std::string> columns;
};

struct TableDef {
  std::string name;
  std::string description;  // UTF-8 here; stored in TABELA as the system's text
  std::vector<ColumnDef> columns;
  std::vector<std::string> primary_key;  // empty: the table has none
  std::vector<ForeignKeyDef> foreign_keys;
  std::vector<CheckDef> checks;
  std::vector<IndexDef> indexes;

  std::string PrimaryKeyName() const { return "PK_" + name; }
  const ColumnDef& Column(const std::string& column) const;
};

// Every table, parents before children.
const std::vector<TableDef>& Schema();

// The table of that name. THROWS base::EListError when there is none.
const TableDef& FindTable(const std::string& name);

// The statements that create every table and index on the engine, in order.
std::vector<std::string> SchemaStatements(platform::dbserver::EngineKind engine);

// Creates every table and index and fills TABELA, in one transaction: on failure nothing
// of it remains. REQUIRES: no transaction open on the session.
// THROWS EngineError when the engine refuses (for instance, a table exists already).
void CreateSchema(platform::dbserver::Session& session);

}  // namespace db
