/*
 * Turns an engine's refusal, or a condition raised by the program itself, into the error number
 * and message text of Oracle or SQL Server. ProductErrorFor picks a condition from the kind of
 * error and gathers the facts, with help from the schema's constraints where they can be read.
 * ProductError then finds the product's form for that condition and Format puts the facts into its
 * placeholders. OwnError takes the same last steps with nothing but a detail text.
 */
#include "platform/dbserver/product/native_errors.h"

#include <algorithm>
#include <iterator>

#include "platform/base/text.h"
#include "platform/dbserver/product/constraint_names.h"
#include "platform/dbserver/product/sqlite_text.h"

namespace platform::dbserver {
namespace {

struct ConditionForm {
  ProductCondition condition;
  int number;
  const char* text;  // {field} stands for a field of ConditionFacts
};

// Each condition needs a row here and in kMsSqlForms, because FormOf does not check for a missing
// one. Oracle reports a unique key and a unique index alike, so those two rows are the same.
constexpr ConditionForm kOracleForms[] = {
    {ProductCondition::kUniqueKey, 1,
     "ORA-00001: unique constraint ({owner}.{constraint}) violated"},
    {ProductCondition::kUniqueIndex, 1,
     "ORA-00001: unique constraint ({owner}.{constraint}) violated"},
    {ProductCondition::kNotNullInsert, 1400,
     "ORA-01400: cannot insert NULL into (\"{owner}\".\"{table}\".\"{column}\")"},
    {ProductCondition::kNotNullUpdate, 1407,
     "ORA-01407: cannot update (\"{owner}\".\"{table}\".\"{column}\") to NULL"},
    {ProductCondition::kMissingParent, 2291,
     "ORA-02291: integrity constraint ({owner}.{constraint}) violated - parent key not found"},
    {ProductCondition::kExistingChild, 2292,
     "ORA-02292: integrity constraint ({owner}.{constraint}) violated - child record found"},
    {ProductCondition::kCheck, 2290, "ORA-02290: check constraint ({owner}.{constraint}) violated"},
    {ProductCondition::kTooManyRows, 1427,
     "ORA-01427: single-row subquery returns more than one row"},
    {ProductCondition::kLogonDenied, 1017, "ORA-01017: invalid username/password; logon denied"},
    {ProductCondition::kEngineFailure, 20000, "ORA-20000: {detail}"},
    {ProductCondition::kStatementRejected, 20001, "ORA-20001: {detail}"},
    {ProductCondition::kValueMissing, 20002, "ORA-20002: {detail}"},
    {ProductCondition::kUnknownProcedure, 20003, "ORA-20003: {detail}"},
};

// Several conditions share a number and differ in wording: 515 ends in INSERT or UPDATE, and 547
// covers both sides of a foreign key as well as checks. {conflict_tail} follows the table name
// directly, so its value has to bring its own comma and space.
constexpr ConditionForm kMsSqlForms[] = {
    {ProductCondition::kUniqueKey, 2627,
     "Violation of {key_kind} constraint '{constraint}'. Cannot insert duplicate key in object "
     "'{table}'."},
    {ProductCondition::kUniqueIndex, 2601,
     "Cannot insert duplicate key row in object '{table}' with unique index '{constraint}'."},
    {ProductCondition::kNotNullInsert, 515,
     "Cannot insert the value NULL into column '{column}', table '{database}.dbo.{table}'; "
     "column does not allow nulls. INSERT fails."},
    {ProductCondition::kNotNullUpdate, 515,
     "Cannot insert the value NULL into column '{column}', table '{database}.dbo.{table}'; "
     "column does not allow nulls. UPDATE fails."},
    {ProductCondition::kMissingParent, 547,
     "{verb} statement conflicted with {scope} FOREIGN KEY constraint '{constraint}'. The "
     "conflict occurred in database '{database}', table '{conflict_table}'{conflict_tail}."},
    {ProductCondition::kExistingChild, 547,
     "{verb} statement conflicted with {scope} REFERENCE constraint '{constraint}'. The "
     "conflict occurred in database '{database}', table '{conflict_table}'{conflict_tail}."},
    {ProductCondition::kCheck, 547,
     "{verb} statement conflicted with TABLE CHECK constraint '{constraint}'. The conflict "
     "occurred in database '{database}', table '{table}'."},
    {ProductCondition::kTooManyRows, 512,
     "Subquery returned more than 1 value. This is not permitted when the subquery follows =, "
     "!=, <, <= , >, >= or when the subquery is used as an expression."},
    {ProductCondition::kLogonDenied, 18456, "Login failed for user '{user}'."},
    {ProductCondition::kEngineFailure, 50000, "{detail}"},
    {ProductCondition::kStatementRejected, 50001, "{detail}"},
    {ProductCondition::kValueMissing, 50002, "{detail}"},
    {ProductCondition::kUnknownProcedure, 50003, "{detail}"},
};

// Maps a placeholder's name to the member of ConditionFacts that fills it. A new placeholder needs
// a row here, or Format leaves it in the message as written.
const std::string* FactField(const ConditionFacts& f, std::string_view name) {
  const struct {
    const char* name;
    const std::string ConditionFacts::*field;
  } fields[] = {
      {"owner", &ConditionFacts::owner},
      {"database", &ConditionFacts::database},
      {"verb", &ConditionFacts::verb},
      {"constraint", &ConditionFacts::constraint},
      {"key_kind", &ConditionFacts::key_kind},
      {"table", &ConditionFacts::table},
      {"column", &ConditionFacts::column},
      {"scope", &ConditionFacts::scope},
      {"conflict_table", &ConditionFacts::conflict_table},
      {"conflict_tail", &ConditionFacts::conflict_tail},
      {"user", &ConditionFacts::user},
      {"detail", &ConditionFacts::detail},
  };
  for (const auto& entry : fields) {
    if (name == entry.name) return &(f.*entry.field);
  }
  return nullptr;
}

// Works from left to right in a single pass, so braces inside an inserted value are not expanded
// again; an engine message containing {table} comes through {detail} unchanged.
std::string Format(std::string_view text, const ConditionFacts& facts) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    // Without an opening brace, close becomes npos too, so one test covers both a text with no
    // placeholder left and a brace that is never closed. The rest is then copied as it stands.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out += text;
      break;
    }
    out += text.substr(0, open);
    const std::string* value = FactField(facts, text.substr(open + 1, close - open - 1));
    // A known field that is empty yields nothing, while an unknown name keeps its braces.
    out += value ? *value : std::string(text.substr(open, close - open + 1));
    text.remove_prefix(close + 1);
  }
  return out;
}

// The result refers into a static table, so it stays valid after the call. The search result is
// dereferenced without a test against the end, which holds as long as both tables list the
// condition.
const ConditionForm& FormOf(Product product, ProductCondition condition) {
  const auto find = [condition](const auto& forms) -> const ConditionForm& {
    return *std::find_if(std::begin(forms), std::end(forms),
                         [condition](const ConditionForm& f) { return f.condition == condition; });
  };
  return product == Product::kOracle ? find(kOracleForms) : find(kMsSqlForms);
}

const char* VerbWord(StatementVerb verb) {
  switch (verb) {
    case StatementVerb::kInsert:
      return "INSERT";
    case StatementVerb::kUpdate:
      return "UPDATE";
    case StatementVerb::kDelete:
      return "DELETE";
    case StatementVerb::kOther:
      break;
  }
  return "COMMIT";  // a refusal tied to no statement is one of the end of a transaction
}

// The SQL Server 547 tail: one column is named, several are not.
void SetConflict(ConditionFacts& facts, std::string table,
                 const std::vector<std::string>& columns) {
  facts.conflict_table = std::move(table);
  // With CUSTOMERS and the single column ID, the scope is COLUMN and the message ends "table
  // 'CUSTOMERS', column 'ID'." With two columns, or none known, the scope is TABLE and the tail
  // stays empty.
  facts.scope = columns.size() == 1 ? "COLUMN" : "TABLE";
  if (columns.size() == 1) facts.conflict_tail = ", column '" + columns[0] + "'";
}

// Either sign is enough: the engine's code, or the marker text somewhere in the message.
bool IsTooManyRows(const EngineError& error) {
  return error.Info().engine_code == "21000" ||
         error.Message().find(kTooManyRowsMarker) != std::string::npos;
}

}  // namespace

base::ENativeDatabaseError ProductError(Product product, ProductCondition condition,
                                        const ConditionFacts& facts) {
  const ConditionForm& form = FormOf(product, condition);
  return base::ENativeDatabaseError(form.number, Format(form.text, facts));
}

// Suits the conditions whose text is built from {detail}; placeholders for other facts would come
// out empty. For Oracle, kValueMissing with the detail "no value" gives number 20002 and
// "ORA-20002: no value".
base::ENativeDatabaseError OwnError(Product product, ProductCondition condition,
                                    std::string detail) {
  ConditionFacts facts;
  facts.detail = std::move(detail);
  return ProductError(product, condition, facts);
}

// The facts start out as the engine gave them, in upper case, and are replaced by those of the
// schema's constraint when one is found. An unnamed constraint thereby gets the name that
// ProductConstraints generated for it.
base::ENativeDatabaseError ProductErrorFor(Product product, const EngineError& error,
                                           const RefusalScene& scene) {
  const EngineErrorInfo& info = error.Info();
  ConditionFacts facts;
  facts.owner = scene.owner;
  facts.database = scene.database;
  facts.verb = VerbWord(scene.verb);
  facts.table = base::UpperCase(info.table);
  facts.constraint = base::UpperCase(info.constraint);
  std::vector<std::string> columns;
  for (const std::string& c : info.columns) columns.push_back(base::UpperCase(c));

  std::vector<ConstraintInfo> constraints;
  // The schema is read on the first lookup, so refusals that need no constraint, such as a NULL in
  // a required column, do not pay for it. This also matters when the read itself fails: the
  // original refusal is still reported, with fewer facts.
  const auto find = [&](std::vector<ConstraintType> types) -> std::optional<ConstraintInfo> {
    try {
      if (constraints.empty() && scene.constraints) constraints = scene.constraints();
    } catch (const base::Exception&) {
      return std::nullopt;  // the message goes without what the schema would add
    }
    return FindConstraint(constraints, std::move(types), info.constraint, info.table, columns);
  };

  ProductCondition condition = ProductCondition::kEngineFailure;
  switch (info.kind) {
    case ErrorKind::kUniqueViolation: {
      // Assumed until a key turns up. For SQL Server the difference shows in the number: 2627 for
      // a primary or unique key, 2601 for a unique index that is no constraint.
      condition = ProductCondition::kUniqueIndex;
      if (const auto key = find({ConstraintType::kPrimaryKey, ConstraintType::kUnique})) {
        condition = ProductCondition::kUniqueKey;
        facts.constraint = key->name;
        facts.table = key->table;
        facts.key_kind = key->type == ConstraintType::kPrimaryKey ? "PRIMARY KEY" : "UNIQUE KEY";
      }
      break;
    }
    case ErrorKind::kNotNullViolation:
      // Any verb other than UPDATE, kOther included, is reported as an insert.
      condition = scene.verb == StatementVerb::kUpdate ? ProductCondition::kNotNullUpdate
                                                       : ProductCondition::kNotNullInsert;
      if (!columns.empty()) facts.column = columns.front();
      break;
    case ErrorKind::kForeignKeyMissingParent:
    case ErrorKind::kForeignKeyExistingChild: {
      const bool missing_parent = info.kind == ErrorKind::kForeignKeyMissingParent;
      condition =
          missing_parent ? ProductCondition::kMissingParent : ProductCondition::kExistingChild;
      // The engine's parent table serves if the schema has no matching key. The parent's columns
      // are then unknown, and SetConflict falls back to the TABLE wording.
      std::string parent = base::UpperCase(info.parent_table);
      std::vector<std::string> parent_columns;
      if (const auto key = find({ConstraintType::kForeignKey})) {
        facts.constraint = key->name;
        facts.table = key->table;
        columns = key->columns;
        parent = key->parent_table;
        parent_columns = key->parent_columns;
      }
      // The message names the table on the other side of the conflict. For ORDERS.CUSTOMER_ID
      // referring to CUSTOMERS.ID, a missing parent names CUSTOMERS and ID, and a remaining child
      // names ORDERS and CUSTOMER_ID.
      if (missing_parent) {
        SetConflict(facts, parent, parent_columns);
      } else {
        SetConflict(facts, facts.table, columns);
      }
      break;
    }
    case ErrorKind::kCheckViolation:
      condition = ProductCondition::kCheck;
      // Without a match, the message keeps the constraint and table names the engine supplied.
      if (const auto check = find({ConstraintType::kCheck})) {
        facts.constraint = check->name;
        facts.table = check->table;
      }
      break;
    case ErrorKind::kOther:
      if (IsTooManyRows(error)) {
        condition = ProductCondition::kTooManyRows;
      } else {
        // The condition is still kEngineFailure here, so the engine's own message becomes the
        // text, behind the ORA-20000 prefix for Oracle and bare for SQL Server.
        facts.detail = error.Message();
      }
      break;
  }
  return ProductError(product, condition, facts);
}

}  // namespace platform::dbserver
