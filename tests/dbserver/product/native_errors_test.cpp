// Native errors: each violation, on each product and engine, gives the product's number and
// a message from which the system's error translation takes the constraint's name, and the
// translation's catalog lookup (the statement texts the system runs) then finds the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "tests/dbserver/bridge/statement_corpus.h"
#include "tests/dbserver/product/product_fixture.h"

namespace platform::dbserver::testing {
namespace {

using bridge::testing::CorpusText;

// Delphi's Copy: 1-based start (below 1 counts as 1), nothing for a count below 1.
std::string Copy(const std::string& s, long start, long count) {
  // Only the start is corrected, the count stays as given: Copy("FK_A", 0, 2) gives "FK".
  if (start < 1) start = 1;
  // Both bounds are checked while still signed. A negative count cast to size_t would turn huge
  // and return the rest of the text, and substr throws on a start beyond the end.
  if (count < 1 || start > static_cast<long>(s.size())) return {};
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

// 1-based position of `what` in `s`, 0 when absent.
long Pos(const std::string& what, const std::string& s) {
  const std::size_t at = s.find(what);
  // Found positions begin at 1, which leaves 0 free for "absent". Callers subtract these values
  // unchecked and rely on Copy to return nothing when the resulting count is below 1.
  return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

// How the system's error translation reads a native error: the message key of the code
// (and, for SQL Server 547, of the text), and the constraint name it cuts out of the text.
struct Reading {
  std::string key;  // empty: the code is not one the translation knows
  // Filled only when the key is one of the four foreign key ones; key, null and check errors leave
  // it empty even though their text may name a constraint.
  std::string constraint;
};

Reading ReadAsTheTranslationDoes(Product product, int code, const std::string& native) {
  struct Column {
    int oracle_code;
    const char* oracle_key;
    int mssql_code;
    const char* mssql_key;
  };
  // One row per kind of violation, with each product's code beside its key. Codes left out, such
  // as 1407 or 2601, read as unknown. The row holding 547 is not reached by its SQL Server code,
  // because 547 is handled before the loop.
  constexpr Column kColumns[] = {{1, "OraKeyViol", 2627, "SerKeyViol"},
                                 {1400, "OraReqField", 515, "SerReqField"},
                                 {2291, "OraForeKey", 30002, "SerForeKey"},
                                 {2292, "OraDetExist", 30006, "SerDetExist"},
                                 {2290, "OraCheckErr", 547, "SerCheckErr"}};
  const bool oracle = product == Product::kOracle;
  Reading r;
  // 547 covers foreign keys from both sides and checks, so the code alone cannot name the key. The
  // first row's key is set provisionally, which gets past the empty test below; it stays if the
  // text holds none of the words looked for.
  if (code == 547) {
    r.key = oracle ? kColumns[0].oracle_key : kColumns[0].mssql_key;
  } else {
    for (const Column& c : kColumns) {
      if (code == (oracle ? c.oracle_code : c.mssql_code)) {
        r.key = oracle ? c.oracle_key : c.mssql_key;
        break;
      }
    }
  }
  // An unknown code ends here with both fields empty, and the caller takes that as the sign to
  // skip the catalog lookup.
  if (r.key.empty()) return r;
  if (!oracle && code == 547) {
    // The first word found decides: "FOREIGN KEY" means the parent is missing, "REFERENCE" that
    // children remain, "CHECK" a failed check.
    if (native.find("FOREIGN KEY") != std::string::npos) {
      r.key = "SerForeKey";
    } else if (native.find("REFERENCE") != std::string::npos) {
      r.key = "SerDetExist";
    } else if (native.find("CHECK") != std::string::npos) {
      r.key = "SerCheckErr";
    }
  }
  if (oracle && (r.key == "OraForeKey" || r.key == "OraDetExist")) {
    // The name runs from after the owner's dot to the first closing parenthesis. In "ORA-02291:
    // integrity constraint (GRADE.FK_ITGRADEDISTR_VIATURA) violated" the dot is at 39 and the
    // parenthesis at 63, so 63 - 39 - 1 = 23 characters are copied from 40. A constraint whose
    // name does not begin with FK is not found.
    const long p = Pos(".FK", native), q = Pos(")", native);
    r.constraint = Copy(native, p + 1, q - p - 1);
  } else if (!oracle && (r.key == "SerForeKey" || r.key == "SerDetExist")) {
    // Here p is already the F of the name and q its closing quote, so q - p is the length. For the
    // INSERT on a COLUMN FOREIGN KEY with FK_ITGRADEDISTR_VIATURA these are 65 and 88, giving 23
    // characters.
    const long p = Pos("FK", native), q = Pos("'. The", native);
    r.constraint = Copy(native, p, q - p);
  }
  return r;
}

// Both names empty means the lookup found no row; this is also the default for violations that
// have no tables to find.
struct Tables {
  std::string child, parent;
};

// The translation's constraint lookup; on Oracle the parent key loses its "PK_".
Tables LookUp(ProductSession& s, const std::string& constraint, const std::string& owner) {
  const bool oracle = s.GetProduct() == Product::kOracle;
  NamedValues values = {{"P_CONSTRAINT", constraint}};
  // The owner parameter is bound for Oracle alone, in upper case; the SQL Server call passes just
  // the constraint.
  if (oracle) values.push_back({"P_OWNER", base::UpperCase(owner)});
  const Result r =
      s.Execute(CorpusText("TraduzErroBanco_restricao", DialectOf(s.GetProduct())), values);
  // No row is an ordinary answer, not a failure: an empty constraint name is looked up too, and
  // the tests then expect two empty names.
  if (r.rows.empty()) return {};
  // The columns are found by name, so their order in each dialect's statement does not matter.
  // Only the first row is read.
  std::size_t filha = 0, pai = 0;
  for (std::size_t i = 0; i < r.columns.size(); ++i) {
    if (r.columns[i].name == "FILHA") filha = i;
    if (r.columns[i].name == "PAI") pai = i;
  }
  // On Oracle this holds the parent's key, not its table: PK_VIATURA becomes VIATURA by dropping
  // three characters. The min below keeps substr from throwing when the text is shorter than that.
  const std::string parent = r.rows[0][pai].AsString();
  return {r.rows[0][filha].AsString(),
          oracle ? parent.substr(std::min<std::size_t>(3, parent.size())) : parent};
}

struct Expected {
  int code;
  const char* message;  // {OWNER} and {DB} stand for the fixture's owner and database
  const char* key;      // as the translation reads it; "" for a code it does not know
};

// One statement and what each product must make of it. The statement runs on both products and
// both engines, so it has to stay within SQL they share.
struct Violation {
  const char* what;
  const char* statement;  // the same text in both dialects
  Expected oracle;
  Expected mssql;
  Tables tables;  // what the lookup finds: foreign keys only
};

// The cases run in order on one session over the rows of Seed, with no reseeding between them, so
// each must be refused completely for the next to start from the same rows. Each is built to break
// a single rule: the primary key case repeats V1 but brings a new plate, the unique key case
// brings a new V3 with the plate of V1. The null on update and unique index cases have an empty
// key for one product, where the code is not in the translation's table.
const Violation violation_cases[] = {
    {"primary key",
     "INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES ('V1', 'BBB2222')",
     {1, "ORA-00001: unique constraint ({OWNER}.PK_VIATURA) violated", "OraKeyViol"},
     {2627,
      "Violation of PRIMARY KEY constraint 'PK_VIATURA'. Cannot insert duplicate key in object "
      "'VIATURA'.",
      "SerKeyViol"},
     {}},
    {"unique key",
     "INSERT INTO VIATURA (CDVIATURA, NRPLACA) VALUES ('V3', 'AAA1111')",
     {1, "ORA-00001: unique constraint ({OWNER}.UQ_VIATURA_NRPLACA) violated", "OraKeyViol"},
     {2627,
      "Violation of UNIQUE KEY constraint 'UQ_VIATURA_NRPLACA'. Cannot insert duplicate key in "
      "object 'VIATURA'.",
      "SerKeyViol"},
     {}},
    {"unique index",
     "INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE) VALUES ('C2', '123')",
     {1, "ORA-00001: unique constraint ({OWNER}.IX_CLIENTE_NRINSJURCLIE) violated", "OraKeyViol"},
     {2601,
      "Cannot insert duplicate key row in object 'CLIENTE' with unique index "
      "'IX_CLIENTE_NRINSJURCLIE'.",
      ""},
     {}},
    {"null on insert",
     "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR) VALUES ('0001', 'G2')",
     {1400, "ORA-01400: cannot insert NULL into (\"{OWNER}\".\"GRADEDISTR\".\"IDSTATUSGRADE\")",
      "OraReqField"},
     {515,
      "Cannot insert the value NULL into column 'IDSTATUSGRADE', table '{DB}.dbo.GRADEDISTR'; "
      "column does not allow nulls. INSERT fails.",
      "SerReqField"},
     {}},
    {"null on update",
     "UPDATE GRADEDISTR SET IDSTATUSGRADE = NULL WHERE CDFILIAL = '0001'",
     {1407, "ORA-01407: cannot update (\"{OWNER}\".\"GRADEDISTR\".\"IDSTATUSGRADE\") to NULL", ""},
     {515,
      "Cannot insert the value NULL into column 'IDSTATUSGRADE', table '{DB}.dbo.GRADEDISTR'; "
      "column does not allow nulls. UPDATE fails.",
      "SerReqField"},
     {}},
    {"parent missing, one column",
     "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, CDVIATURA, QTTRANSPITGR) "
     "VALUES ('0001', 'G1', 'V9', 1)",
     {2291,
      "ORA-02291: integrity constraint ({OWNER}.FK_ITGRADEDISTR_VIATURA) violated - parent key "
      "not found",
      "OraForeKey"},
     {547,
      "INSERT statement conflicted with COLUMN FOREIGN KEY constraint 'FK_ITGRADEDISTR_VIATURA'. "
      "The conflict occurred in database '{DB}', table 'VIATURA', column 'CDVIATURA'.",
      "SerForeKey"},
     {"ITGRADEDISTR", "VIATURA"}},
    {"parent missing, two columns",
     "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, CDVIATURA, QTTRANSPITGR) "
     "VALUES ('0001', 'G9', 'V1', 1)",
     {2291,
      "ORA-02291: integrity constraint ({OWNER}.FK_ITGRADEDISTR_GRADEDISTR) violated - parent key "
      "not found",
      "OraForeKey"},
     {547,
      "INSERT statement conflicted with TABLE FOREIGN KEY constraint "
      "'FK_ITGRADEDISTR_GRADEDISTR'. The conflict occurred in database '{DB}', table "
      "'GRADEDISTR'.",
      "SerForeKey"},
     {"ITGRADEDISTR", "GRADEDISTR"}},
    {"parent missing after an update",
     "UPDATE ITGRADEDISTR SET CDVIATURA = 'V9'",
     {2291,
      "ORA-02291: integrity constraint ({OWNER}.FK_ITGRADEDISTR_VIATURA) violated - parent key "
      "not found",
      "OraForeKey"},
     {547,
      "UPDATE statement conflicted with COLUMN FOREIGN KEY constraint 'FK_ITGRADEDISTR_VIATURA'. "
      "The conflict occurred in database '{DB}', table 'VIATURA', column 'CDVIATURA'.",
      "SerForeKey"},
     {"ITGRADEDISTR", "VIATURA"}},
    {"children remain, one column",
     "DELETE FROM VIATURA WHERE CDVIATURA = 'V1'",
     {2292,
      "ORA-02292: integrity constraint ({OWNER}.FK_ITGRADEDISTR_VIATURA) violated - child record "
      "found",
      "OraDetExist"},
     {547,
      "DELETE statement conflicted with COLUMN REFERENCE constraint 'FK_ITGRADEDISTR_VIATURA'. "
      "The conflict occurred in database '{DB}', table 'ITGRADEDISTR', column 'CDVIATURA'.",
      "SerDetExist"},
     {"ITGRADEDISTR", "VIATURA"}},
    {"children remain, two columns",
     "DELETE FROM GRADEDISTR",
     {2292,
      "ORA-02292: integrity constraint ({OWNER}.FK_ITGRADEDISTR_GRADEDISTR) violated - child "
      "record found",
      "OraDetExist"},
     {547,
      "DELETE statement conflicted with TABLE REFERENCE constraint 'FK_ITGRADEDISTR_GRADEDISTR'. "
      "The conflict occurred in database '{DB}', table 'ITGRADEDISTR'.",
      "SerDetExist"},
     {"ITGRADEDISTR", "GRADEDISTR"}},
    {"check",
     "UPDATE ITGRADEDISTR SET QTTRANSPITGR = 0",
     {2290, "ORA-02290: check constraint ({OWNER}.CK_ITGRADEDISTR_QTTRANSPITGR) violated",
      "OraCheckErr"},
     {547,
      "UPDATE statement conflicted with TABLE CHECK constraint 'CK_ITGRADEDISTR_QTTRANSPITGR'. "
      "The conflict occurred in database '{DB}', table 'ITGRADEDISTR'.",
      "SerCheckErr"},
     {}},
};

class NativeErrorTest : public ProductTest {
 protected:
  // Puts the running case's owner and database into an expected message. On PostgreSQL the
  // database name is queried from the engine at each call, so engine_ must be open.
  std::string Fill(std::string text) const {
    for (const auto& [field, value] :
         {std::pair<std::string, std::string>{"{OWNER}", ExpectedOwner()},
          {"{DB}", ExpectedDatabase()}}) {
      // Replaces until the field no longer occurs, searching from the start each time; a value
      // that contained its own field would make this loop endless.
      for (std::size_t at; (at = text.find(field)) != std::string::npos;) {
        text.replace(at, field.size(), value);
      }
    }
    return text;
  }

  // The failure of `statement`, which must fail.
  base::ENativeDatabaseError Refusal(ProductSession& s, const std::string& statement,
                                     const NamedValues& values = {}) {
    try {
      s.Execute(statement, values);
    } catch (const base::ENativeDatabaseError& e) {
      // Returned as a copy, so the caller can still compare it with the session's last error after
      // the exception is gone. Exceptions of other types pass through and fail the test.
      return e;
    }
    // ADD_FAILURE does not stop the test. The caller goes on with code 0 and an empty message, so
    // the remaining cases still run.
    ADD_FAILURE() << "not refused: " << statement;
    return base::ENativeDatabaseError(0, "");
  }
};

INSTANTIATE_TEST_SUITE_P(Products, NativeErrorTest, ::testing::ValuesIn(AllCases()), CaseName);

TEST_P(NativeErrorTest, ViolationsGiveTheProductsErrorThatTheTranslationReads) {
  Seed();
  const auto s = Connect();
  for (const Violation& v : violation_cases) {
    SCOPED_TRACE(v.what);
    const Expected& expected = case_.product == Product::kOracle ? v.oracle : v.mssql;
    // Checked first against the exception and then against the session's last error, before LookUp
    // runs another statement on that same session.
    const base::ENativeDatabaseError e = Refusal(*s, v.statement);
    EXPECT_EQ(e.ErrorCode(), expected.code);
    EXPECT_EQ(e.Message(), Fill(expected.message));
    EXPECT_EQ(s->LastErrorCode(), e.ErrorCode());
    EXPECT_EQ(s->LastErrorMessage(), e.Message());

    const Reading reading = ReadAsTheTranslationDoes(case_.product, e.ErrorCode(), e.Message());
    EXPECT_EQ(reading.key, expected.key);
    // With no key there is no constraint name to look up. The case's tables are not compared then.
    if (reading.key.empty()) continue;
    // Also runs for key, null and check violations, whose constraint name is empty; these must
    // find no tables.
    const Tables found = LookUp(*s, reading.constraint, ExpectedOwner());
    EXPECT_EQ(found.child, v.tables.child);
    EXPECT_EQ(found.parent, v.tables.parent);
  }
  // Nothing of the refused statements remains.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VIATURA"), 2);
  // A single count covers several cases: a surviving update to V9 or to quantity 0, or a delete of
  // the item, would each make it 0.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ITGRADEDISTR WHERE CDVIATURA = 'V1' AND QTTRANSPITGR = 5"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GRADEDISTR WHERE IDSTATUSGRADE = 'A'"), 1);
}

// Needs no Seed, since GRADEDISTR refers to no other table. The empty text is bound as a
// parameter, so this tests the handling of values and not of literals.
TEST_P(NativeErrorTest, EmptyTextIntoARequiredColumnIsNullOnlyWhereTheProductSaysSo) {
  const auto s = Connect();
  const std::string insert =
      "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR, IDSTATUSGRADE) VALUES ('0001', 'G2', :S)";
  if (case_.EmptyTextIsNull()) {
    // The same code as for a column left out of the insert: the empty text has become null before
    // the NOT NULL rule is applied.
    EXPECT_EQ(Refusal(*s, insert, {{"S", ""}}).ErrorCode(), 1400);
  } else {
    s->Execute(insert, {{"S", ""}});
    // Counted through engine_, which shows that the value was stored as an empty text and not
    // changed to something else.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRADEDISTR WHERE IDSTATUSGRADE = ''"), 1);
  }
}

TEST_P(NativeErrorTest, SingleRowSubqueryWithSeveralRowsIsTheProductsError) {
  Seed();
  const auto s = Connect();
  const std::string select =
      "SELECT CDCLIENTE FROM CLIENTE WHERE CDCLIENTE = (SELECT CDVIATURA FROM VIATURA%s)";
  // Each call works on its own copy of the text, so both variants start from the untouched "%s".
  const auto with = [&](const std::string& where) {
    std::string text = select;
    return text.replace(text.find("%s"), 2, where);
  };
  // One row in the subquery is allowed. It gives V1, which is no client's code, so the result is
  // empty without an error.
  EXPECT_TRUE(s->Execute(with(" WHERE CDVIATURA = 'V1'")).rows.empty());
  // Without the filter the subquery gives V1 and V2. SQLite by itself would take the first row and
  // raise nothing, so the test makes sure the error appears on that engine too.
  const base::ENativeDatabaseError e = Refusal(*s, with(""));
  if (case_.product == Product::kOracle) {
    EXPECT_EQ(e.ErrorCode(), 1427);
    EXPECT_EQ(e.Message(), "ORA-01427: single-row subquery returns more than one row");
  } else {
    EXPECT_EQ(e.ErrorCode(), 512);
    EXPECT_EQ(e.Message(),
              "Subquery returned more than 1 value. This is not permitted when the subquery "
              "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
  }
}

// Failures the products have no number for take the stand-ins' own (native_errors.h).
TEST_P(NativeErrorTest, OtherFailuresHaveNumbersOfTheirOwnAndSayWhatWentWrong) {
  // `mentions` must occur in the message, whatever its case; an empty one is found in any text and
  // so demands nothing.
  struct Failure {
    const char* what;
    const char* statement;
    int oracle_code;
    int mssql_code;
    const char* mentions;
  };
  const Failure failures[] = {
      {"unknown table", "SELECT CDX FROM NO_SUCH_TABLE", 20000, 50000, "no_such_table"},
      {"malformed", "SELECT CDVIATURA FROM", 20001, 50001, ""},
      {"unknown construct", "SELECT CDVIATURA FROM VIATURA CONNECT BY PRIOR X = Y", 20001, 50001,
       ""},
      {"parameter without value", "SELECT CDVIATURA FROM VIATURA WHERE CDVIATURA = :P_CDVIATURA",
       20002, 50002, "P_CDVIATURA"},
  };
  const auto s = Connect();
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    const base::ENativeDatabaseError e = Refusal(*s, f.statement);
    const int code = case_.product == Product::kOracle ? f.oracle_code : f.mssql_code;
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(s->LastErrorCode(), code);
    if (case_.product == Product::kOracle) {
      EXPECT_TRUE(e.Message().starts_with("ORA-" + std::to_string(code) + ": ")) << e.Message();
    }
    // "ORA-20000: " is 11 characters long, so more than 12 means that an Oracle message has text
    // after its prefix.
    EXPECT_GT(e.Message().size(), 12u) << e.Message();
    EXPECT_NE(base::LowerCase(e.Message()).find(base::LowerCase(f.mentions)), std::string::npos)
        << e.Message();
  }
}

// The catalogs follow the schema: a foreign key made after the session started is found,
// also after a rolled-back transaction that first read the catalog.
TEST_P(NativeErrorTest, CatalogLookupFindsConstraintsMadeAfterTheSessionStarted) {
  const auto s = Connect();
  s->StartTransaction();
  // Reads the catalog inside the transaction before the key exists, so that anything kept from
  // this read would show up as a missing ROTA later.
  EXPECT_TRUE(LookUp(*s, "FK_ROTA_VIATURA", ExpectedOwner()).child.empty());
  s->Rollback();
  // Made through engine_, a different session from the one that does the lookups.
  engine_->ExecuteScript(
      "CREATE TABLE ROTA (CDROTA VARCHAR(6) NOT NULL, CDVIATURA VARCHAR(4),"
      " CONSTRAINT PK_ROTA PRIMARY KEY (CDROTA),"
      " CONSTRAINT FK_ROTA_VIATURA FOREIGN KEY (CDVIATURA) REFERENCES VIATURA (CDVIATURA))");
  s->StartTransaction();
  // Looked up both inside a new transaction and after its rollback, since the session must see the
  // new key in either state.
  const Tables in_transaction = LookUp(*s, "FK_ROTA_VIATURA", ExpectedOwner());
  s->Rollback();
  const Tables after = LookUp(*s, "FK_ROTA_VIATURA", ExpectedOwner());
  for (const Tables& t : {in_transaction, after}) {
    EXPECT_EQ(t.child, "ROTA");
    EXPECT_EQ(t.parent, "VIATURA");
  }
}

}  // namespace
}  // namespace platform::dbserver::testing
