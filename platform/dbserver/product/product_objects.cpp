/*
 * Creates the tables and views that the products' statements expect, and on SQLite keeps the
 * session's catalog tables filled. InstallProductObjects runs one script in a transaction and
 * records a layout number, by which later sessions see that nothing is left to do. On PostgreSQL
 * the catalogs are views and need no more. On SQLite CreateSessionCatalogs must come before
 * RefreshSessionCatalogs, which compares the database's schema version with the one noted at the
 * last filling and, when they differ, rebuilds the catalogs from the engine's constraint list.
 */
#include "platform/dbserver/product/product_objects.h"

#include <algorithm>
#include <map>

#include "platform/base/text.h"
#include "platform/dbserver/bridge/session_functions.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/product/constraint_names.h"

namespace platform::dbserver {
namespace {

// Raised when the objects change shape; a database with an older number gets them anew.
constexpr std::int64_t kLayoutVersion = 1;

// {TIMESTAMP} is the engine's date-time type; the rest reads alike on both engines.
constexpr const char* kCommonObjects = R"(
CREATE TABLE IF NOT EXISTS DBSERVER_SESSION (
  SESSION_NUMBER BIGINT NOT NULL,
  AUDIT_NUMBER BIGINT NOT NULL,
  PRODUCT VARCHAR(10) NOT NULL,
  USERNAME VARCHAR(128),
  OSUSER VARCHAR(128),
  MACHINE VARCHAR(128),
  PROGRAM VARCHAR(128),
  PROCESS VARCHAR(24),
  LOGON_TIME {TIMESTAMP},
  HOLDER VARCHAR(400) NOT NULL,
  CONSTRAINT PK_DBSERVER_SESSION PRIMARY KEY (SESSION_NUMBER));
CREATE TABLE IF NOT EXISTS DBSERVER_COUNTER (
  NAME VARCHAR(30) NOT NULL,
  LAST_NUMBER BIGINT NOT NULL,
  CONSTRAINT PK_DBSERVER_COUNTER PRIMARY KEY (NAME));
INSERT INTO DBSERVER_COUNTER (NAME, LAST_NUMBER) VALUES ('AUDSID', 100000) ON CONFLICT DO NOTHING;
DROP VIEW IF EXISTS V$SESSION;
CREATE VIEW V$SESSION AS
SELECT SESSION_NUMBER AS SID, AUDIT_NUMBER AS AUDSID, USERNAME,
       CAST('ACTIVE' AS VARCHAR(8)) AS STATUS, USERNAME AS SCHEMANAME, OSUSER, PROCESS, MACHINE,
       PROGRAM, CAST('USER' AS VARCHAR(10)) AS TYPE, LOGON_TIME
  FROM DBSERVER_SESSION
 WHERE PRODUCT = 'ORACLE';
)";

// The catalogs as views over the engine's own, and the bridge's session functions.
constexpr const char* kPostgresObjects = R"(
DROP VIEW IF EXISTS ALL_CONSTRAINTS, SYSOBJECTS, SYSREFERENCES;
CREATE VIEW ALL_CONSTRAINTS AS
SELECT upper(current_user::text) AS OWNER,
       upper(c.conname::text) AS CONSTRAINT_NAME,
       (CASE c.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' ELSE 'C' END)::varchar(1)
         AS CONSTRAINT_TYPE,
       upper(t.relname::text) AS TABLE_NAME,
       CASE WHEN c.contype = 'f' THEN upper(current_user::text) END AS R_OWNER,
       upper(k.conname::text) AS R_CONSTRAINT_NAME,
       'ENABLED'::varchar(8) AS STATUS
  FROM pg_constraint c
  JOIN pg_class t ON t.oid = c.conrelid
  JOIN pg_namespace n ON n.oid = t.relnamespace
  LEFT JOIN pg_constraint k ON c.contype = 'f' AND k.conrelid = c.confrelid
                           AND k.conindid = c.conindid AND k.contype IN ('p', 'u')
 WHERE n.nspname = current_schema() AND c.contype IN ('p', 'u', 'f', 'c')
   AND upper(t.relname::text) NOT LIKE 'DBSERVER\_%' ESCAPE '\';
CREATE VIEW SYSOBJECTS AS
SELECT upper(t.relname::text) AS name, t.oid::bigint AS id, 'U'::varchar(2) AS xtype, 1 AS uid,
       0::bigint AS parent_obj, 'U'::varchar(2) AS type
  FROM pg_class t
  JOIN pg_namespace n ON n.oid = t.relnamespace
 WHERE n.nspname = current_schema() AND t.relkind IN ('r', 'p')
   AND upper(t.relname::text) NOT LIKE 'DBSERVER\_%' ESCAPE '\'
UNION ALL
SELECT upper(c.conname::text), c.oid::bigint,
       (CASE c.contype WHEN 'p' THEN 'PK' WHEN 'u' THEN 'UQ' WHEN 'f' THEN 'F' ELSE 'C' END)::varchar(2),
       1, c.conrelid::bigint,
       (CASE c.contype WHEN 'p' THEN 'K' WHEN 'u' THEN 'K' WHEN 'f' THEN 'F' ELSE 'C' END)::varchar(2)
  FROM pg_constraint c
  JOIN pg_class t ON t.oid = c.conrelid
  JOIN pg_namespace n ON n.oid = t.relnamespace
 WHERE n.nspname = current_schema() AND c.contype IN ('p', 'u', 'f', 'c')
   AND upper(t.relname::text) NOT LIKE 'DBSERVER\_%' ESCAPE '\';
CREATE VIEW SYSREFERENCES AS
SELECT c.oid::bigint AS constid, c.conrelid::bigint AS fkeyid, c.confrelid::bigint AS rkeyid,
       cardinality(c.conkey) AS keycnt
  FROM pg_constraint c
  JOIN pg_class t ON t.oid = c.conrelid
  JOIN pg_namespace n ON n.oid = t.relnamespace
 WHERE n.nspname = current_schema() AND c.contype = 'f'
   AND upper(t.relname::text) NOT LIKE 'DBSERVER\_%' ESCAPE '\';
CREATE SCHEMA IF NOT EXISTS {FUNCTIONS};
CREATE OR REPLACE FUNCTION {FUNCTIONS}.ora_sessionid() RETURNS double precision LANGUAGE sql STABLE
  AS $f$ SELECT current_setting('dbserver.audsid')::double precision $f$;
CREATE OR REPLACE FUNCTION {FUNCTIONS}.mss_spid() RETURNS double precision LANGUAGE sql STABLE
  AS $f$ SELECT current_setting('dbserver.spid')::double precision $f$;
CREATE OR REPLACE FUNCTION {FUNCTIONS}.ora_sysdate() RETURNS timestamp LANGUAGE sql STABLE
  AS $f$ SELECT date_trunc('second', statement_timestamp())::timestamp $f$;
CREATE OR REPLACE FUNCTION {FUNCTIONS}.mss_getdate() RETURNS timestamp LANGUAGE sql STABLE
  AS $f$ SELECT statement_timestamp()::timestamp(3) $f$;
)";

// Ends the install script, so the number is written only after the statements before it have run.
// The upsert serves a new database, which has no LAYOUT row, as well as an older one, whose row is
// overwritten.
constexpr const char* kLayoutRecord =
    "INSERT INTO DBSERVER_COUNTER (NAME, LAST_NUMBER) VALUES ('LAYOUT', {LAYOUT}) "
    "ON CONFLICT (NAME) DO UPDATE SET LAST_NUMBER = excluded.LAST_NUMBER;";

// These columns match the PostgreSQL view of the same name, so a statement finds the same names on
// both engines.
constexpr const char* kOracleCatalogs =
    "CREATE TEMP TABLE IF NOT EXISTS ALL_CONSTRAINTS (OWNER VARCHAR(128), "
    "CONSTRAINT_NAME VARCHAR(128), CONSTRAINT_TYPE VARCHAR(1), TABLE_NAME VARCHAR(128), "
    "R_OWNER VARCHAR(128), R_CONSTRAINT_NAME VARCHAR(128), STATUS VARCHAR(8));";
// The column order matters here: FillSqlServerCatalogs inserts by position, without naming
// columns.
constexpr const char* kMsSqlCatalogs =
    "CREATE TEMP TABLE IF NOT EXISTS SYSOBJECTS (name VARCHAR(128), id BIGINT, xtype VARCHAR(2), "
    "uid INTEGER, parent_obj BIGINT, type VARCHAR(2));"
    "CREATE TEMP TABLE IF NOT EXISTS SYSREFERENCES (constid BIGINT, fkeyid BIGINT, "
    "rkeyid BIGINT, keycnt INTEGER);";
// Holds at most one row, the schema version the catalogs were last filled for. No row means they
// have not been filled yet.
constexpr const char* kCatalogState =
    "CREATE TEMP TABLE IF NOT EXISTS DBSERVER_CATALOG_STATE (SCHEMA_VERSION BIGINT);";

// The search goes on behind the inserted value, so a value that itself contains the field is not
// replaced again and the loop ends.
std::string Replace(std::string text, std::string_view field, std::string_view value) {
  for (std::size_t at = text.find(field); at != std::string::npos;
       at = text.find(field, at + value.size())) {
    text.replace(at, field.size(), value);
  }
  return text;
}

// The script can run on a database that already has an older layout: tables are created only if
// absent and keep their rows, while views are dropped and made anew.
std::string InstallScript(EngineKind engine) {
  const bool pg = engine == EngineKind::kPostgreSql;
  std::string script = Replace(kCommonObjects, "{TIMESTAMP}", pg ? "TIMESTAMP(3)" : "TIMESTAMP");
  // SQLite gets no catalogs here, because there they are temporary tables of each session.
  if (pg) script += Replace(kPostgresObjects, "{FUNCTIONS}", bridge::kPostgresFunctionSchema);
  return script + Replace(kLayoutRecord, "{LAYOUT}", std::to_string(kLayoutVersion));
}

// Gives 0 both when the LAYOUT row is absent and when the engine refuses the query. As layout
// numbers start at 1, 0 reads as out of date and leads to an installation.
std::int64_t InstalledLayout(Session& engine) {
  try {
    const Result r =
        engine.Execute("SELECT LAST_NUMBER FROM DBSERVER_COUNTER WHERE NAME = 'LAYOUT'");
    return r.rows.empty() ? 0 : r.rows[0][0].AsInt64();
  } catch (const EngineError&) {
    return 0;  // not created yet
  }
}

// The letters must agree with the CASE in the PostgreSQL view ALL_CONSTRAINTS; a foreign key is R
// there, not F.
const char* OracleType(ConstraintType type) {
  switch (type) {
    case ConstraintType::kPrimaryKey:
      return "P";
    case ConstraintType::kUnique:
      return "U";
    case ConstraintType::kForeignKey:
      return "R";
    case ConstraintType::kCheck:
      return "C";
  }
  return "C";
}

// Must agree with the xtype column of the PostgreSQL view SYSOBJECTS.
const char* SqlServerXtype(ConstraintType type) {
  switch (type) {
    case ConstraintType::kPrimaryKey:
      return "PK";
    case ConstraintType::kUnique:
      return "UQ";
    case ConstraintType::kForeignKey:
      return "F";
    case ConstraintType::kCheck:
      return "C";
  }
  return "C";
}

// The key a foreign key refers to: the primary or unique key of its parent on its columns.
std::string ReferencedKey(const std::vector<ConstraintInfo>& all, const ConstraintInfo& fk) {
  // Both column lists are sorted as copies, so order does not count: a foreign key to (B, A) finds
  // a key declared on (A, B). The first match wins, and without one the name is empty.
  std::vector<std::string> wanted = fk.parent_columns;
  std::sort(wanted.begin(), wanted.end());
  for (const ConstraintInfo& key : all) {
    if (key.type != ConstraintType::kPrimaryKey && key.type != ConstraintType::kUnique) continue;
    std::vector<std::string> columns = key.columns;
    std::sort(columns.begin(), columns.end());
    if (key.table == fk.parent_table && columns == wanted) return key.name;
  }
  return {};
}

// The same owner is written for the constraint and for the key it refers to; the R_ columns are
// null for anything but a foreign key.
void FillOracleCatalogs(Session& engine, const std::vector<ConstraintInfo>& all,
                        const std::string& owner) {
  // The temp prefix makes sure the session's own table is meant, not one of that name in the
  // database.
  engine.Execute("DELETE FROM temp.ALL_CONSTRAINTS");
  for (const ConstraintInfo& c : all) {
    const bool fk = c.type == ConstraintType::kForeignKey;
    engine.Execute(
        "INSERT INTO temp.ALL_CONSTRAINTS (OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, "
        "R_OWNER, R_CONSTRAINT_NAME, STATUS) VALUES ($1, $2, $3, $4, $5, $6, 'ENABLED')",
        {owner, c.name, OracleType(c.type), c.table,
         fk ? base::Variant(owner) : base::Variant::Null(),
         fk ? base::Variant(ReferencedKey(all, c)) : base::Variant::Null()});
  }
}

void FillSqlServerCatalogs(Session& engine, const std::vector<ConstraintInfo>& all) {
  engine.Execute("DELETE FROM temp.SYSOBJECTS");
  engine.Execute("DELETE FROM temp.SYSREFERENCES");
  // Tables and constraints draw from one counter, so no id appears twice in SYSOBJECTS: with two
  // tables numbered 1 and 2, the first constraint gets 3. The numbers are dealt anew at each
  // filling and can change with the schema.
  std::map<std::string, std::int64_t> table_ids;
  std::int64_t next_id = 0;
  // Tables are numbered before any constraint is written, because a constraint's row carries its
  // table's id and a foreign key may point to a table later in the alphabet. The escaped
  // underscore limits the exclusion to names that begin with "sqlite_" itself.
  for (const Row& row : engine
                            .Execute("SELECT name FROM main.sqlite_schema WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                            .rows) {
    const std::string name = base::UpperCase(row[0].AsString());
    if (name.starts_with(kInternalTablePrefix)) continue;
    table_ids[name] = ++next_id;
    engine.Execute("INSERT INTO temp.SYSOBJECTS VALUES ($1, $2, 'U', 1, 0, 'U')",
                   {name, table_ids[name]});
  }
  for (const ConstraintInfo& c : all) {
    const std::int64_t id = ++next_id;
    const std::string xtype = SqlServerXtype(c.type);
    const bool key = c.type == ConstraintType::kPrimaryKey || c.type == ConstraintType::kUnique;
    // A primary key gets xtype PK but type K, and a unique key UQ and K; foreign keys and checks
    // carry the same letter in both columns.
    engine.Execute("INSERT INTO temp.SYSOBJECTS VALUES ($1, $2, $3, 1, $4, $5)",
                   {c.name, id, xtype, table_ids[c.table], key ? std::string("K") : xtype});
    // The constraint's id links this row to its row in SYSOBJECTS; a foreign key on two columns
    // gets a keycnt of 2.
    if (c.type == ConstraintType::kForeignKey) {
      engine.Execute("INSERT INTO temp.SYSREFERENCES VALUES ($1, $2, $3, $4)",
                     {id, table_ids[c.table], table_ids[c.parent_table],
                      static_cast<std::int64_t>(c.columns.size())});
    }
  }
}

}  // namespace

void InstallProductObjects(Session& engine) {
  // Checked first without a lock, so a session on an installed database opens no transaction. A
  // higher number than this code's own is left alone too.
  if (InstalledLayout(engine) >= kLayoutVersion) return;
  engine.Begin();
  try {
    // SQLite's Begin takes the write lock, which keeps a second installer waiting; on
    // PostgreSQL a lock of the stand-ins' own does that.
    if (engine.Kind() == EngineKind::kPostgreSql) {
      // PostgreSQL frees this lock when the transaction ends, by commit or rollback, so nothing
      // here unlocks it.
      engine.Execute("SELECT pg_advisory_xact_lock($1, 0)", {kAdvisoryLockSpace});
    }
    // Asked again under the lock, since another session may have finished the installation while
    // this one waited.
    if (InstalledLayout(engine) < kLayoutVersion)
      engine.ExecuteScript(InstallScript(engine.Kind()));
    engine.Commit();
  } catch (...) {
    // The failing step may already have ended the transaction, so it is rolled back only if still
    // open. The caller gets the first error.
    if (engine.InTransaction()) engine.Rollback();
    throw;
  }
}

// The state table is created for either product, as RefreshSessionCatalogs reads it whichever
// catalogs the session has.
void CreateSessionCatalogs(Session& engine, Product product) {
  if (engine.Kind() != EngineKind::kSqlite) return;
  engine.ExecuteScript(std::string(product == Product::kOracle ? kOracleCatalogs : kMsSqlCatalogs) +
                       kCatalogState);
}

// The comparison is exact, so the caller must pass upper case. V$SESSION is not among the names:
// it is a view over a stored table and needs no filling.
bool IsCatalogName(std::string_view upper_name) {
  return upper_name == "ALL_CONSTRAINTS" || upper_name == "SYSOBJECTS" ||
         upper_name == "SYSREFERENCES";
}

void RefreshSessionCatalogs(Session& engine, Product product, const std::string& owner) {
  if (engine.Kind() != EngineKind::kSqlite) return;
  // SQLite changes this number with every change to the main database's schema. The temporary
  // tables have a schema of their own, so creating them does not disturb it.
  const Result version = engine.Execute("PRAGMA main.schema_version");
  const Result filled = engine.Execute("SELECT SCHEMA_VERSION FROM temp.DBSERVER_CATALOG_STATE");
  const std::int64_t current = version.rows.at(0).at(0).AsInt64();
  // Tested for equality, not for order, because a rolled-back schema change can bring the number
  // down again. Catalogs filled at 7 are kept while it reads 7 and rebuilt once it reads 8.
  if (!filled.rows.empty() && filled.rows[0][0].AsInt64() == current) return;
  // Both fillings work on the names as the product shows them, so the catalogs agree with the
  // names in error messages.
  const std::vector<ConstraintInfo> all = ProductConstraints(product, engine.ListConstraints());
  if (product == Product::kOracle) {
    FillOracleCatalogs(engine, all, owner);
  } else {
    FillSqlServerCatalogs(engine, all);
  }
  // Written last: a filling cut short by a failure is done again next time.
  engine.Execute("DELETE FROM temp.DBSERVER_CATALOG_STATE");
  // This is the version read before the constraints were listed. If another session changes the
  // schema in between, the older number stays here and the next call fills the catalogs again.
  engine.Execute("INSERT INTO temp.DBSERVER_CATALOG_STATE VALUES ($1)", {current});
}

}  // namespace platform::dbserver
