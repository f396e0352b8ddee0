// Translations as data: source dialect and text, the engine texts expected, and the texts
// that must be rejected with the construct named.
#include <gtest/gtest.h>

#include <thread>

#include "platform/dbserver/bridge/statement_translator.h"

namespace platform::dbserver::bridge {
namespace {

constexpr Dialect kOra = Dialect::kOracle;
constexpr Dialect kMss = Dialect::kMsSql;

// All three tables have the same columns, so an unqualified ID or X is ambiguous as soon as two of
// them are in the FROM list. The three types matter as well: they decide whether '+' adds or
// joins, where a division needs a cast, and which sort keys get a collation.
Catalog SmallCatalog() {
  Catalog catalog;
  for (const char* table : {"A", "B", "C"}) {
    catalog.AddTable(
        table, {{"ID", ValueType::kNumber}, {"X", ValueType::kText}, {"D", ValueType::kDateTime}});
  }
  return catalog;
}

// One source text with the complete output expected for each engine. The comparison is exact, so
// spacing, added parentheses and the numbering of placeholders are part of the expectation.
struct TextCase {
  Dialect dialect;
  const char* text;
  const char* sqlite;
  const char* postgres;
};

// Null placement is spelled out wherever the engine's default differs from the product's: a
// descending key gets NULLS FIRST for Oracle and NULLS LAST for SQL Server. PostgreSQL also gets
// COLLATE "C" on text comparisons, sort keys and MIN, so that texts compare by bytes; SQLite needs
// none. PostgreSQL accepts an output name in ORDER BY only on its own, not inside an expression,
// so the collated key repeats MIN(...) or, for a UNION, the query is wrapped in bridge_sorted.
TEST(Translate, EngineTexts) {
  // An Oracle join of texts turns null operands into '' and then an empty result back into null.
  // With the '-' literal the result can never be empty, so that case has no NULLIF. A comparison
  // with '' becomes one with NULL for Oracle and stays '' for SQL Server. :P and :p are one
  // parameter, so both become ?1 or $1. A.ID / 2 casts its left side because both engines would
  // otherwise divide integers and drop the fraction.
  const TextCase cases[] = {
      // The optional table written first joins after its preserved table; a constant
      // filter with (+) joins it; an optional table of an optional table follows it.
      {kOra, "SELECT A.ID FROM B, A, C WHERE A.ID = B.ID(+) AND B.X(+) = 'L' AND C.ID(+) = B.ID",
       "SELECT A.ID FROM A LEFT JOIN B ON A.ID = B.ID AND B.X = 'L' LEFT JOIN C ON C.ID = B.ID",
       "SELECT A.ID FROM A LEFT JOIN B ON A.ID = B.ID AND B.X = 'L' LEFT JOIN C ON C.ID = B.ID"},
      // The case sqlglot turns into "a LEFT JOIN b ON b.id = c.id CROSS JOIN c".
      {kOra, "SELECT A.ID FROM A, B, C WHERE A.ID = B.ID AND B.ID(+) = C.ID",
       "SELECT A.ID FROM A, C LEFT JOIN B ON B.ID = C.ID WHERE A.ID = B.ID",
       "SELECT A.ID FROM A, C LEFT JOIN B ON B.ID = C.ID WHERE A.ID = B.ID"},
      {kOra, "SELECT A.X || '-' || B.X, A.X || B.X FROM A, B WHERE A.X = ''",
       "SELECT COALESCE(A.X, '') || '-' || COALESCE(B.X, ''), NULLIF(COALESCE(A.X, '') || "
       "COALESCE(B.X, ''), '') "
       "FROM A, B WHERE A.X = NULL",
       "SELECT COALESCE(A.X, '') || '-' || COALESCE(B.X, ''), NULLIF(COALESCE(A.X, '') || "
       "COALESCE(B.X, ''), '') "
       "FROM A, B WHERE A.X = NULL"},
      {kMss,
       "SELECT A.X + B.X, A.ID + 1 FROM A, B WHERE CHARINDEX(:P, A.X) > 0 AND A.X = :p ORDER BY "
       "A.X DESC",
       "SELECT A.X || B.X, A.ID + 1 FROM A, B WHERE CASE WHEN ?1 = '' THEN 0 ELSE instr(A.X, ?1) "
       "END > 0 "
       "AND A.X = ?1 ORDER BY A.X DESC NULLS LAST",
       "SELECT A.X || B.X, A.ID + 1 FROM A, B WHERE CASE WHEN $1 = '' THEN 0 ELSE strpos(A.X, $1) "
       "END > 0 "
       "AND A.X = $1 ORDER BY A.X COLLATE \"C\" DESC NULLS LAST"},
      {kOra, "SELECT X FROM A UNION SELECT X FROM B ORDER BY X DESC",
       "SELECT X FROM A UNION SELECT X FROM B ORDER BY 1 DESC NULLS FIRST",
       "SELECT * FROM (SELECT X FROM A UNION SELECT X FROM B) AS bridge_sorted "
       "ORDER BY bridge_sorted.X COLLATE \"C\" DESC NULLS FIRST"},
      {kOra,
       "SELECT MIN(A.X) M, A.ID / 2 FROM A WHERE A.X > :P GROUP BY A.ID ORDER BY 2, M NULLS FIRST",
       "SELECT MIN(A.X) AS M, CAST(A.ID AS REAL) / 2 FROM A WHERE A.X > ?1 GROUP BY A.ID "
       "ORDER BY 2 NULLS LAST, 1 NULLS FIRST",
       "SELECT MIN(A.X COLLATE \"C\") AS M, CAST(A.ID AS DOUBLE PRECISION) / 2 FROM A WHERE A.X "
       "COLLATE \"C\" > $1 "
       "GROUP BY A.ID ORDER BY 2 NULLS LAST, MIN(A.X COLLATE \"C\") COLLATE \"C\" NULLS FIRST"},
      {kMss, "SELECT (A.ID + 1) * 2, A.X + (B.X + A.X), -(A.ID - 1) FROM A, B",
       "SELECT (A.ID + 1) * 2, A.X || B.X || A.X, -(A.ID - 1) FROM A, B",
       "SELECT (A.ID + 1) * 2, A.X || B.X || A.X, -(A.ID - 1) FROM A, B"},
      {kMss, "UPDATE A SET X = GETDATE() WHERE ID = @@SPID AND X = ''",
       "UPDATE A SET X = mss_getdate() WHERE ID = mss_spid() AND X = ''",
       "UPDATE A SET X = bridge.mss_getdate() WHERE ID = bridge.mss_spid() AND X = ''"},
  };
  // One catalog serves every case; the translations only look names up in it.
  const Catalog catalog = SmallCatalog();
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TranslateStatement(c.dialect, Engine::kSqlite, c.text, catalog).text, c.sqlite);
    EXPECT_EQ(TranslateStatement(c.dialect, Engine::kPostgres, c.text, catalog).text, c.postgres);
  }
}

// Oracle folds unquoted names to upper case, while SQL Server keeps them as written, so "a.id" is
// reported as ID or as id. An expression without an alias has an empty name but still holds its
// position. The lower-case table name also shows that catalog lookups ignore case.
TEST(Translate, ResultColumnsAreNamedAsTheProductNamesThem) {
  const char* text = "SELECT a.id, a.x Nome, COUNT(*) FROM a GROUP BY a.id, a.x";
  const Catalog catalog = SmallCatalog();
  EXPECT_EQ(TranslateStatement(kOra, Engine::kSqlite, text, catalog).column_names,
            (std::vector<std::string>{"ID", "NOME", ""}));
  EXPECT_EQ(TranslateStatement(kMss, Engine::kSqlite, text, catalog).column_names,
            (std::vector<std::string>{"id", "Nome", ""}));
}

// These statements name no table, so an empty catalog is enough. A setting comes back as a name
// and a value with the quotes removed, and with no engine text to run; COMMIT is recognised with
// the optional word WORK.
TEST(Translate, SessionStatementsAreLeftToTheSession) {
  const Catalog catalog;
  const Translation setting = TranslateStatement(
      kOra, Engine::kPostgres, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'", catalog);
  EXPECT_EQ(setting.kind, StatementKind::kSessionSetting);
  EXPECT_EQ(setting.setting_name, "NLS_DATE_FORMAT");
  EXPECT_EQ(setting.setting_value, "DD/MM/YYYY");
  EXPECT_TRUE(setting.text.empty());
  EXPECT_EQ(TranslateStatement(kOra, Engine::kSqlite, "commit work", catalog).kind,
            StatementKind::kCommit);
}

// A source text that must raise TranslateError. The expected message leaves out the place, which
// the error appends after it.
struct RejectCase {
  Dialect dialect;
  const char* text;
  const char* message;  // a part of the message
};

// Every text here is refused while translating for PostgreSQL, so a rule that applies to SQLite
// alone does not belong in this table; those limits have their own test.
TEST(Translate, UnknownOrInvalidConstructsAreRejectedByName) {
  // The marker cases cover a condition whose join would be undefined: under OR, between two
  // optional tables, in a cycle, or with no preserved table to join to. The type cases exist
  // because '+' has two meanings in SQL Server: in :P + A.X the parameter has no known type, so
  // neither meaning can be chosen. Each text should break one rule only, since the first error
  // found is the one reported.
  const RejectCase cases[] = {
      // (+) where the product refuses it, instead of changing the meaning.
      {kOra, "SELECT A.ID FROM A, B WHERE A.ID = B.ID(+) OR A.ID = 1",
       "(+) cannot be used under OR"},
      {kOra, "SELECT A.ID FROM A, B WHERE A.ID = B.ID(+) AND B.X(+) IN ('a')",
       "(+) cannot be used with IN"},
      {kOra, "SELECT A.ID FROM A, B WHERE A.ID = B.ID(+) AND B.ID(+) = (SELECT MAX(C.ID) FROM C)",
       "cannot be compared with a subquery"},
      {kOra, "SELECT A.ID FROM A, B WHERE A.ID(+) = B.ID(+)", "marks columns of two tables"},
      {kOra, "SELECT A.ID FROM A, B, C WHERE B.ID(+) = A.ID AND B.X(+) = C.X",
       "outer-joined to more than one table"},
      {kOra, "SELECT A.ID FROM A, B WHERE B.ID(+) = A.ID AND A.X(+) = B.X",
       "outer-joined to each other"},
      {kOra, "SELECT A.ID FROM A, B WHERE B.ID(+) = B.X", "outer-joins B to itself"},
      {kOra, "SELECT A.ID FROM A, B WHERE B.X(+) = 'L'", "without a join condition"},
      {kOra, "SELECT A.ID FROM A LEFT JOIN B ON A.ID = B.ID, C WHERE C.ID(+) = A.ID",
       "with ANSI joins"},
      {kOra, "SELECT B.ID(+) FROM A, B WHERE A.ID = B.ID", "allowed only in the WHERE clause"},
      {kOra, "SELECT A.ID FROM A, B WHERE A.ID = ID(+)", "column ID is ambiguous"},
      {kOra, "SELECT * FROM B, A WHERE A.ID = B.ID(+)", "SELECT * is not supported where (+)"},
      // Types the rules need.
      {kMss, "SELECT :P + A.X FROM A", "cannot tell whether '+' adds numbers or joins texts"},
      {kMss, "SELECT A.X + 1 FROM A", "'+' of a text and a number"},
      {kMss, "SELECT A.D + 1 FROM A", "'+' of a date"},
      {kOra, "SELECT A.ID || 'x' FROM A", "'||' of a number or a date"},
      // Unknown functions and syntax.
      {kOra, "SELECT TO_CHAR(A.D, 'DD') FROM A", "the function TO_CHAR is not supported"},
      {kOra, "SELECT DECODE(A.X, 'a', 1) FROM A", "the function DECODE is not supported"},
      {kOra, "SELECT INSTR(A.X, 'a', 2) FROM A", "INSTR with 3 arguments is not supported"},
      {kOra, "SELECT USERENV('SID') FROM DUAL", "USERENV is supported only with 'SESSIONID'"},
      {kOra, "SELECT A.ID FROM A WHERE ROWNUM = 1", "ROWNUM is not supported"},
      {kOra, "SELECT CASE WHEN A.ID = 1 THEN 1 END FROM A", "CASE is not supported"},
      {kOra, "SELECT A.ID FROM A WHERE A.X LIKE 'a%'", "LIKE is not supported"},
      {kOra, "SELECT A.ID FROM A MINUS SELECT B.ID FROM B", "MINUS is not supported"},
      {kOra, "SELECT [ID] FROM A", "a [bracketed] name is not Oracle syntax"},
      {kOra, "SELECT \"id\" FROM A", "the quoted name \"id\" is not supported"},
      {kOra, "SELECT 1", "FROM expected"},
      {kMss, "SELECT A.ID FROM A, B WHERE A.ID *= B.ID", "the *= outer join is not supported"},
      {kMss, "SELECT TOP 1 A.ID FROM A", "TOP is not supported"},
      {kMss, "SELECT A.X || A.X FROM A", "'||' is not SQL Server syntax"},
      {kMss, "SELECT A.ID FROM A, B WHERE A.ID = B.ID(+)", "(+) is not SQL Server syntax"},
      {kMss, "SELECT @@VERSION", "@@VERSION is not supported"},
      {kMss, "SELECT CONVERT(VARCHAR(10), A.ID) FROM A", "CONVERT to VARCHAR(10) is not supported"},
      {kMss, "ALTER SESSION SET NLS_SORT = 'BINARY'", "ALTER SESSION is not SQL Server syntax"},
      // Names and shapes.
      {kMss, "SELECT A.ID FROM A, B LEFT JOIN C ON C.ID = A.ID",
       "refers to A, which is outside its join"},
      {kOra, "SELECT A.NOPE FROM A", "unknown column A.NOPE"},
      {kOra, "SELECT Q.ID FROM A", "unknown table or alias Q"},
      {kOra, "SELECT NOPE FROM A", "unknown column NOPE"},
      {kOra, "SELECT A.ID FROM A UNION SELECT B.ID, B.X FROM B", "different numbers of columns"},
      {kOra, "SELECT A.ID FROM A UNION SELECT B.ID FROM B ORDER BY A.ID",
       "ORDER BY of a UNION must name"},
      {kOra, "INSERT INTO A (ID, X) VALUES (1)", "INSERT has 2 columns and 1 values"},
      {kOra, "INSERT INTO A VALUES (1)", "INSERT without a column list is not supported"},
      // Malformed texts.
      {kOra, "SELECT FROM A", "unexpected 'FROM'"},
      {kOra, "SELECT A.ID FROM A WHERE", "unexpected end of text"},
      {kOra, "DELETE FROM A;", "';' after the statement is not supported"},
      {kOra, "MERGE INTO A", "the statement 'MERGE' is not supported"},
      {kOra, "", "empty statement"},
  };
  const Catalog catalog = SmallCatalog();
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      TranslateStatement(c.dialect, Engine::kPostgres, c.text, catalog);
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const TranslateError& e) {
      // A substring search, because the full message continues with the line and column.
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// The place is that of the marked column, not of the marker: in "WHERE A.ID = B.ID(+)" the B
// stands at column 14 and the parenthesis at 18. A carriage return and line feed together count as
// one line break, otherwise the line would not be 3.
TEST(Translate, ErrorNamesThePlaceOfTheConstruct) {
  try {
    TranslateStatement(kOra, Engine::kSqlite,
                       "SELECT A.ID\r\nFROM A, B\r\nWHERE A.ID = B.ID(+) OR A.ID = 1",
                       SmallCatalog());
    FAIL() << "accepted";
  } catch (const TranslateError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.Column(), 14);
    EXPECT_EQ(e.Message(), "(+) cannot be used under OR at line 3, column 14");
  }
}

// Each text is refused for one engine and accepted for the other from the same dialect and
// catalog, so the outcome depends on the target engine alone.
TEST(Translate, EngineSpecificLimitsAreRejected) {
  const Catalog catalog = SmallCatalog();
  // SQLite cannot check a DISTINCT subquery for a single row; PostgreSQL checks it itself.
  const char* distinct = "SELECT A.ID FROM A WHERE A.ID = (SELECT DISTINCT B.ID FROM B)";
  EXPECT_THROW(TranslateStatement(kOra, Engine::kSqlite, distinct, catalog), TranslateError);
  EXPECT_NO_THROW(TranslateStatement(kOra, Engine::kPostgres, distinct, catalog));
  // PostgreSQL sorts texts by bytes only when it knows the key is a text.
  const char* untyped = "SELECT :P K FROM A ORDER BY K";
  EXPECT_THROW(TranslateStatement(kOra, Engine::kPostgres, untyped, catalog), TranslateError);
  EXPECT_NO_THROW(TranslateStatement(kOra, Engine::kSqlite, untyped, catalog));
}

// Eight threads ask one translator for the same keys at once. A key is the dialect, the engine and
// the text, so 3 texts give 3 * 2 * 2 = 12 entries, and each thread collects 20 * 12 = 240
// pointers.
TEST(StatementTranslator, TranslatesEachTextOnceAcrossThreads) {
  StatementTranslator translator(SmallCatalog());
  const std::vector<std::string> texts = {"SELECT A.ID FROM A WHERE A.X = :P", "SELECT B.X FROM B",
                                          "DELETE FROM C WHERE ID = :P"};
  // Sized before the threads start, so each thread appends only to its own inner list and the
  // outer vector never moves.
  std::vector<std::vector<const Translation*>> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value, because the loop changes t while earlier threads are still
    // running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (const std::string& text : texts) {
          for (Dialect dialect : {kOra, kMss}) {
            for (Engine engine : {Engine::kSqlite, Engine::kPostgres}) {
              // The raw pointer is kept to compare identity: two equal translations built
              // separately would have different addresses and fail the check below.
              seen[t].push_back(translator.Translate(dialect, engine, text).get());
            }
          }
        }
      }
    });
  }
  // All threads must be joined before their lists are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(translator.CachedCount(), texts.size() * 4);
  for (const auto& list : seen) EXPECT_EQ(list, seen[0]);  // the same object for the same key
  EXPECT_EQ(translator.Translate(kOra, Engine::kPostgres, texts[0])->text,
            "SELECT A.ID FROM A WHERE A.X = $1");
  // A text that fails to translate throws and leaves no entry, so the count is still 12
  // afterwards.
  EXPECT_THROW(translator.Translate(kOra, Engine::kSqlite, "SELECT"), TranslateError);
  EXPECT_EQ(translator.CachedCount(), texts.size() * 4);
}

}  // namespace
}  // namespace platform::dbserver::bridge
