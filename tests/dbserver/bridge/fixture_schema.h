// The tables the collected statements name, with the value type of every column: one
// definition that gives the translator's catalog and the DDL of both test engines.
#pragma once

#include <string>
#include <vector>

#include "platform/dbserver/bridge/catalog.h"
#include "platform/dbserver/bridge/dialect.h"

namespace platform::dbserver::bridge::testing {

Catalog FixtureCatalog();

// CREATE TABLE statements for the engine; texts are VARCHAR, numbers DOUBLE PRECISION,
// date-times TIMESTAMP(0) on PostgreSQL and ISO text on SQLite, bytes BYTEA / BLOB.
std::vector<std::string> FixtureDdl(Engine engine);

}  // namespace platform::dbserver::bridge::testing
