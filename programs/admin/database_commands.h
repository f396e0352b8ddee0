// The database commands of grade-admin: create-db makes a demo database on either engine,
// run-sql runs one product statement as the server's database stand-in runs it.
#pragma once

#include <iosfwd>

#include "programs/admin/command_line.h"

namespace admin {

// create-db: the schema and the demo data, in one unit each; a database that already has
// the tables is refused and left as it was.
// THROWS ECommandError for a bad size or seed, or when the engine refuses.
void CreateDb(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err);

// run-sql: one statement of the product's dialect through the stand-in; its rows or the
// number of rows written on `out`.
// THROWS ECommandError with the product's native error number and message when the
// stand-in refuses the statement (or the logon), and for a bad product or parameter.
void RunSql(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace admin
