// The dialect bridge's view of a database: the column types of the tables and views a
// session sees, read from the engine, and one translator over them shared by every
// session that sees the same schema, so that a statement text is translated once.
//
// Thread-safe.
#pragma once

#include <memory>

#include "platform/dbserver/bridge/statement_translator.h"
#include "platform/dbserver/engine/engine.h"

namespace platform::dbserver {

// The translator for what `engine` sees now: its tables and views (on SQLite, its
// temporary tables too), with their column types.
// THROWS EngineError when the schema cannot be read.
std::shared_ptr<bridge::StatementTranslator> TranslatorFor(Session& engine);

}  // namespace platform::dbserver
