// What a stand-in adds to a database for the products' statements to find:
//
//   DBSERVER_SESSION   one row a live session: its numbers (SID and AUDSID, SPID), user,
//                      machine, program, and what tells whether its holder still lives
//                      (session_registry.h)
//   DBSERVER_COUNTER   named counters of the stand-ins: AUDSID, the last audit session id
//                      given; LAYOUT, the version of these objects in the database
//   V$SESSION          Oracle's session view over DBSERVER_SESSION: SID, AUDSID, USERNAME,
//                      STATUS, SCHEMANAME, OSUSER, PROCESS, MACHINE, PROGRAM, TYPE, LOGON_TIME
//   ALL_CONSTRAINTS    Oracle: OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE (P, U, R, C),
//                      TABLE_NAME, R_OWNER, R_CONSTRAINT_NAME (the key a foreign key
//                      refers to), STATUS
//   SYSOBJECTS         SQL Server: name, id, xtype (U, PK, UQ, F, C), uid, parent_obj
//                      (a constraint's table), type (PK and UQ as K)
//   SYSREFERENCES      SQL Server: constid, fkeyid (the referencing table), rkeyid (the
//                      referenced table), keycnt
//
// Catalog names are those of constraint_names.h (upper case); the owner is the session's
// (Oracle: its user, product_session.h). The catalogs show the tables of the session's
// schema and their constraints, without the stand-ins' own tables; views are not listed.
//
// PostgreSQL: all of it lives in the session's schema (the first of the search path), the
// catalogs as views over the engine's own, so they are always in step with it; the session
// functions of the bridge live in the schema "bridge", reading the session values the
// session sets when it connects (dbserver.audsid, dbserver.spid) and the server's clock.
// SQLite: the two tables and V$SESSION live in the database; the catalogs are temporary
// tables of each session, filled from the engine's constraints before a statement reads
// them, again whenever the schema changed since (RefreshSessionCatalogs).
//
// The first session on a database creates these, so it needs the right to: on PostgreSQL
// to create tables in its schema and to create a schema in the database (its owner has).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

// The key space of the stand-ins' PostgreSQL advisory locks (the first of the two keys).
inline constexpr std::int32_t kAdvisoryLockSpace = 0x44425356;

// Creates what is missing or out of date, once per database: when another session does it
// at the same time, one waits for the other. REQUIRES: no transaction open.
// THROWS EngineError when the engine refuses (no right to create tables, for instance).
void InstallProductObjects(Session& engine);

// SQLite: creates the session's (empty) catalogs of `product`; nothing on PostgreSQL.
// THROWS EngineError.
void CreateSessionCatalogs(Session& engine, Product product);

// Whether `upper_name` names one of the catalogs.
bool IsCatalogName(std::string_view upper_name);

// SQLite: fills the session's catalogs when the schema changed since they were last filled
// (also when a rolled-back transaction took the filling away); nothing on PostgreSQL.
// THROWS EngineError.
void RefreshSessionCatalogs(Session& engine, Product product, const std::string& owner);

}  // namespace platform::dbserver
