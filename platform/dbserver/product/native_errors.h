// The products' native errors: for each condition a stand-in reports, the product's error
// number and message text. One table per product (native_errors.cpp); nothing else in the
// stand-ins knows a number or a message form.
//
//   condition                      Oracle                                    SQL Server 2000
//   duplicate key (constraint)     1    ORA-00001: unique constraint         2627 Violation of
//   PRIMARY KEY
//                                       (OWNER.NAME) violated                     (UNIQUE KEY)
//                                       constraint 'NAME'. ...
//   duplicate key (unique index)   1    as above, naming the index           2601 Cannot insert
//   duplicate key row ... null into NOT NULL, INSERT     1400 ORA-01400: cannot insert NULL into
//   515  Cannot insert the value NULL into
//                                       ("OWNER"."TABLE"."COLUMN")                column 'C', table
//                                       'DB.dbo.T'; ...
//                                                                                 INSERT fails.
//   null into NOT NULL, UPDATE     1407 ORA-01407: cannot update (...) to    515  ... UPDATE fails.
//                                       NULL
//   foreign key, parent missing    2291 ORA-02291: integrity constraint      547  INSERT statement
//   conflicted with
//                                       (OWNER.NAME) violated - parent key        COLUMN FOREIGN
//                                       KEY constraint 'NAME'. not found The conflict occurred in
//                                       database
//                                                                                 'DB', table
//                                                                                 'PARENT', column
//                                                                                 'C'.
//   foreign key, children remain   2292 ... violated - child record found    547  DELETE statement
//   conflicted with
//                                                                                 COLUMN REFERENCE
//                                                                                 constraint
//                                                                                 'NAME'. ... table
//                                                                                 'CHILD', column
//                                                                                 'C'.
//   check                          2290 ORA-02290: check constraint          547  ... conflicted
//   with TABLE CHECK
//                                       (OWNER.NAME) violated                     constraint
//                                       'NAME'. ... table 'T'.
//   single-row subquery, rows > 1  1427 ORA-01427: single-row subquery       512  Subquery returned
//   more than 1 value. ...
//                                       returns more than one row
//   logon refused                  1017 ORA-01017: invalid username/         18456 Login failed for
//   user 'U'.
//                                       password; logon denied
//
// A logon is refused by the stand-in itself only where the product would and the engine
// cannot (an Oracle session on SQLite without a user name). A logon PostgreSQL refuses is
// an engine failure (below), with the server's message: libpq tells a refused login from
// an unreachable server only in the words of its message.
// A foreign key of several columns takes TABLE instead of COLUMN and names no column, as
// SQL Server does. Checks are declared beside the columns, not on one, so they are always
// TABLE CHECK.
//
// Conditions of the stand-ins' own, which no product error stands for, take numbers from
// the ranges the products leave to applications (Oracle 20000-20999, the numbers of
// RAISE_APPLICATION_ERROR; SQL Server 50000 and up, those of RAISERROR), with a message
// that says what went wrong:
//   20000 / 50000  an engine failure with no product counterpart (the engine's message)
//   20001 / 50001  a statement the stand-in cannot run: malformed, a construct it does not
//                  know, or a session setting it does not keep
//   20002 / 50002  a parameter of a statement or a procedure that was given no value, or
//                  a value for a parameter the procedure does not have
//   20003 / 50003  a procedure the stand-in does not know
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/statement_target.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

enum class ProductCondition : std::uint8_t {
  kUniqueKey,
  kUniqueIndex,
  kNotNullInsert,
  kNotNullUpdate,
  kMissingParent,
  kExistingChild,
  kCheck,
  kTooManyRows,
  kLogonDenied,
  kEngineFailure,
  kStatementRejected,
  kValueMissing,
  kUnknownProcedure,
};

// What a message names; each condition uses some. Names are upper case.
struct ConditionFacts {
  std::string owner;           // Oracle: the schema of the constraint
  std::string database;        // SQL Server: the database
  std::string verb;            // SQL Server: INSERT, UPDATE or DELETE
  std::string constraint;      // the constraint or unique index
  std::string key_kind;        // SQL Server duplicate key: PRIMARY KEY or UNIQUE KEY
  std::string table;           // the constraint's table; a foreign key's child
  std::string column;          // not null: the column
  std::string scope;           // SQL Server 547: COLUMN or TABLE
  std::string conflict_table;  // SQL Server 547: where the conflict is (see the table above)
  std::string conflict_tail;   // SQL Server 547: ", column 'C'" or nothing
  std::string user;            // logon refused
  std::string detail;          // conditions of the stand-ins' own: what went wrong
};

// The product's error for a condition.
base::ENativeDatabaseError ProductError(Product product, ProductCondition condition,
                                        const ConditionFacts& facts);

// The product's error for a condition of the stand-ins' own, with its explanation.
base::ENativeDatabaseError OwnError(Product product, ProductCondition condition,
                                    std::string detail);

// Where an engine refused a statement, as far as the product's message needs it.
struct RefusalScene {
  std::string owner;
  std::string database;
  StatementVerb verb = StatementVerb::kOther;
  // The session's constraints as the product names them (ProductConstraints); called only
  // for messages that need more than the engine said. May throw.
  std::function<std::vector<ConstraintInfo>()> constraints;
};

// The product's error for what the engine refused. Never throws: what cannot be found out
// is left out of the message.
base::ENativeDatabaseError ProductErrorFor(Product product, const EngineError& error,
                                           const RefusalScene& scene);

}  // namespace platform::dbserver
