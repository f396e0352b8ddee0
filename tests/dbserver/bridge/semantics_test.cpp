// The products' value semantics, checked by the rows the translated statements return on
// each engine: the same statement text run in the Oracle and the SQL Server dialect must
// give each product's own answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_test.h"
#include "statement_corpus.h"

namespace platform::dbserver::bridge::testing {
namespace {

const Cell kNull = std::nullopt;

std::vector<Cell> Column(const std::vector<Row>& rows, std::size_t index) {
  std::vector<Cell> cells;
  for (const Row& row : rows) cells.push_back(row.at(index));
  return cells;
}

std::string Show(const Cell& cell) { return cell ? "'" + *cell + "'" : "NULL"; }

class ProductSemantics : public EngineTest {};

// --- single values ---------------------------------------------------------------------

struct ValueCase {
  Dialect dialect;
  const char* text;
  Row expected;
};

TEST_P(ProductSemantics, ExpressionsGiveTheProductsValues) {
  const ValueCase cases[] = {
      // Oracle: '' is null; '||' skips nulls; an all-empty result is null.
      {Dialect::kOracle,
       "SELECT 'x' || NULL || '' AS A, '' || '' AS B, NULL || 'y' AS C FROM DUAL",
       {"x", kNull, "y"}},
      {Dialect::kOracle,
       "SELECT (SELECT COUNT(*) FROM DUAL WHERE '' IS NULL) AS A, "
       "(SELECT COUNT(*) FROM DUAL WHERE '' = '') AS B FROM DUAL",
       {"1", "0"}},
      {Dialect::kOracle,
       "SELECT NVL('', 'empty') AS A, INSTR('abcabc', 'ca') AS B, INSTR('abc', 'z') AS C, "
       "INSTR('abc', '') AS D FROM DUAL",
       {"empty", "3", "0", kNull}},
      {Dialect::kOracle,
       "SELECT SUBSTR('abcdef', 2, 3) AS A, SUBSTR('abcdef', -2) AS B, SUBSTR('abcdef', 0, 2) AS "
       "C, "
       "SUBSTR('abc', 5) AS D, SUBSTR('abc', 2, 0) AS E, SUBSTR('abc', -5, 2) AS F FROM DUAL",
       {"bcd", "ef", "ab", kNull, kNull, kNull}},
      {Dialect::kOracle,
       "SELECT REPLACE('a,b', ',', '') AS A, REPLACE(',', ',') AS B, 7 / 2 AS C FROM DUAL",
       {"ab", kNull, "3.5"}},
      {Dialect::kOracle, "SELECT USERENV('SESSIONID') AS S FROM DUAL", {kFixtureSessionId}},
      // Texts compare by their bytes: 'B' < 'a'.
      {Dialect::kOracle,
       "SELECT (SELECT COUNT(*) FROM DUAL WHERE 'B' < 'a') AS A, "
       "(SELECT COUNT(*) FROM DUAL WHERE 'a' BETWEEN 'B' AND 'b') AS B FROM DUAL",
       {"1", "1"}},
      // SQL Server: '' is a value; '+' joins texts, null when an operand is null.
      {Dialect::kMsSql, "SELECT 'x' + NULL AS A, '' AS B, 'a' + '' + 'b' AS C", {kNull, "", "ab"}},
      {Dialect::kMsSql,
       "SELECT (SELECT COUNT(*) WHERE '' IS NULL) AS A, (SELECT COUNT(*) WHERE '' = '') AS B",
       {"0", "1"}},
      {Dialect::kMsSql,
       "SELECT ISNULL(NULL, 'r') AS A, CHARINDEX('ca', 'abcabc') AS B, CHARINDEX('', 'abc') AS C, "
       "CHARINDEX('z', 'abc') AS D",
       {"r", "3", "0", "0"}},
      {Dialect::kMsSql,
       "SELECT SUBSTRING('abcdef', 2, 3) AS A, SUBSTRING('abcdef', 0, 3) AS B, "
       "SUBSTRING('abcdef', -1, 3) AS C, SUBSTRING('abc', 5, 2) AS D",
       {"bcd", "ab", "a", ""}},
      {Dialect::kMsSql,
       "SELECT CONVERT(DOUBLE PRECISION, 7) / 2 AS A, 1 + 2 AS B, @@SPID AS C",
       {"3.5", "3", kFixtureSpid}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Row> rows = Run(c.dialect, c.text);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(Show(rows[0][i]), Show(c.expected[i])) << "column " << i;
    }
  }
}

// --- the vehicle list ------------------------------------------------------------------

void FillVehicles(TestDatabase& db) {
  Fill(db,
       {
           "INSERT INTO VIATURA (CDVIATURA, QTCAPACIVIAT, VRVOLUMEVIAT, IDTPIJURTRAN, "
           "NRINSJURTRAN) VALUES "
           "('a9', 1000, 10, 'J', '222'), ('B1', 1000, 10, 'J', '111'), ('C3', 500, 5, NULL, "
           "'333'), "
           "('D4', 2000, 20, 'F', '444'), ('E5', NULL, NULL, 'J', '555')",
           "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR, IDSTATUSGRADE, CDOPERLANCGRAD) VALUES "
           "('F1', 'G1', 'A', 'OPER'), ('F1', 'G2', 'A', 'OPER'), ('F1', 'G3', 'C', 'OPER')",
           "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
           "DTHRENTGRADE, "
           "IDSTATUSITGR, QTTRANSPITGR, VRPESTRANSPITGR, VRVOLTRANSPITGR) VALUES "
           // the item asked for, on B1, and loads of other grids of the branch on B1 and a9
           "('F1', 'G1', 'P1', '1', 'B1', '2024-05-01 00:00:00', 'A', 3, 300, 3), "
           "('F1', 'G2', 'P2', '1', 'B1', '2024-05-01 00:00:00', 'A', 1, 100, 1), "
           "('F1', 'G3', 'P3', '1', 'a9', '2024-05-01 00:00:00', 'A', 1, 50, 1), "
           "('F1', 'G2', 'P4', '1', 'a9', '2024-05-02 00:00:00', 'A', 1, 70, 1)",
       });
}

TEST_P(ProductSemantics, VehicleListSelectsByCarrierKeyAndSortsNullsPerProduct) {
  FillVehicles(*db_);
  const Params params = {{"P_NRINSJURTRAN", "J111J222333J555"},
                         {"P_DTHRENTGRADE", "2024-05-01 00:00:00"},
                         {"P_CDFILIAL", "F1"},
                         {"P_NRPEDIDO", "P1"},
                         {"P_NRITEMPED", "1"},
                         {"P_NRGRADEDISTR", "G1"}};
  struct Expected {
    Dialect dialect;
    std::vector<Cell> vehicles, free_weight, quantity;
  } expected[] = {
      // Oracle: the null part of C3's key counts as empty text, so '333' selects it; the null
      // capacity sorts first descending. Texts sort by bytes: 'B1' before 'a9'.
      {Dialect::kOracle,
       {"E5", "B1", "a9", "C3"},
       {kNull, "600", "1000", "500"},
       {kNull, "3", kNull, kNull}},
      // SQL Server: C3's key is null and never matches; the null capacity sorts last.
      {Dialect::kMsSql, {"B1", "a9", "E5"}, {"600", "1000", kNull}, {"3", kNull, kNull}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(DialectName(e.dialect));
    const std::vector<Row> rows = Run(e.dialect, CorpusText("xssVeiculo", e.dialect), params);
    EXPECT_EQ(Column(rows, 0), e.vehicles);
    EXPECT_EQ(Column(rows, 7), e.free_weight);
    EXPECT_EQ(Column(rows, 9), e.quantity);
  }
}

TEST_P(ProductSemantics, VehicleListIsEmptyForAnEmptyCarrierText) {
  FillVehicles(*db_);
  for (Dialect dialect : {Dialect::kOracle, Dialect::kMsSql}) {
    // The session binds an empty text as null.
    EXPECT_TRUE(
        Run(dialect, CorpusText("xssVeiculo", dialect), {{"P_NRINSJURTRAN", kNull}}).empty());
  }
}

// --- the stop list ---------------------------------------------------------------------

void FillStops(TestDatabase& db) {
  Fill(
      db,
      {
          "INSERT INTO GRADEDISTR (CDFILIAL, NRGRADEDISTR, IDSTATUSGRADE) VALUES ('F1', 'G1', 'A')",
          "INSERT INTO MUNICIPIO (CDMUNICIPIO, CDPAIS, SGESTADO, NMMUNICIPIO) VALUES ('M1', 'BR', "
          "'SP', 'Cidade')",
          "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('F2', 'Filial Dois')",
          "INSERT INTO ENDEFILI (CDFILIAL, IDTPENDEFILI, DSENDEFILI, CDMUNICIPIO, CDPAIS, "
          "SGESTADO) VALUES "
          "('F2', 'T', 'Rua F', 'M1', 'BR', 'SP')",
          "INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMFANTCLIE) VALUES "
          "('C1', 'N1', 'Um'), ('C2', 'N2', 'Dois'), ('C3', 'N3', 'Tres'), ('C4', 'N4', 'Quatro')",
          "INSERT INTO ENDECLIE (CDCLIENTE, IDTPENDECLIE, DSENDECLIE, CDMUNICIPIO, CDPAIS, "
          "SGESTADO) VALUES "
          "('C1', 'T', 'Rua 1', 'M1', 'BR', 'SP'), ('C2', 'T', 'Rua 2', 'M1', 'BR', 'SP'), "
          "('C3', 'T', NULL, 'M1', 'BR', 'SP'), ('C4', 'T', 'Rua 4', 'M1', 'BR', 'SP')",
          "INSERT INTO TIPOOPERAC (CDTIPOOPER, IDENTRSAIDOP, IDORIGDESTOP) VALUES "
          "('V', 'S', 'C'), ('T', 'S', 'L'), ('X', 'S', 'C')",
          // P5 has no operation type row; P6 is a transfer whose operation type is not 'L'.
          "INSERT INTO PEDIDO (NRPEDIDO, CDFILIAL, CDCLIENTE, CDFILIALPED, CDTIPOOPER, "
          "IDENTRSAIDOP) VALUES "
          "('P1', 'F1', 'C1', NULL, 'V', 'S'), ('P2', 'F1', 'C2', NULL, 'V', 'S'), "
          "('P3', 'F1', 'C3', NULL, 'V', 'S'), ('P4', 'F1', NULL, 'F2', 'T', 'S'), "
          "('P5', 'F1', 'C4', NULL, 'Z', 'S'), ('P6', 'F1', NULL, 'F2', 'X', 'S')",
          "INSERT INTO ITGRADEDISTR (CDFILIAL, NRGRADEDISTR, NRPEDIDO, NRITEMPED, CDVIATURA, "
          "IDRETGRADEDISTR) VALUES "
          "('F1', 'G1', 'P1', '1', 'B1', 'N'), ('F1', 'G1', 'P2', '1', 'B1', 'N'), "
          "('F1', 'G1', 'P3', '1', 'B1', 'N'), ('F1', 'G1', 'P4', '1', 'B1', 'N'), "
          "('F1', 'G1', 'P5', '1', 'B1', 'N'), ('F1', 'G1', 'P6', '1', 'B1', 'S')",
          "INSERT INTO ORDEMENTREGRADE (CDFILIAL, NRGRADEDISTR, CDVIATURA, NRPEDIDO, NRITEMPED, "
          "NRORDENTREGRADE) "
          "VALUES ('F1', 'G1', 'B1', 'P1', '1', '9'), ('F1', 'G1', 'B1', 'P2', '1', '10')",
      });
}

TEST_P(ProductSemantics, StopListPutsUnnumberedStopsWhereEachProductSortsTheEmptyNumber) {
  FillStops(*db_);
  const Params params = {{"P_GRADEDISTR", "G1"}, {"P_CDVIATURA", "B1"}, {"P_CDFILIAL", "F1"}};
  struct Expected {
    Dialect dialect;
    std::vector<Cell> numbers;
    Cell address_without_street;
  } expected[] = {
      // Oracle: the empty literal is null and sorts last; '||' keeps the rest of an address
      // whose street is null.
      {Dialect::kOracle, {"10", "9", kNull, kNull, kNull, kNull}, ", Cidade, SP"},
      // SQL Server: '' sorts first; '+' with the null street gives a null address.
      {Dialect::kMsSql, {"", "", "", "", "10", "9"}, kNull},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(DialectName(e.dialect));
    const std::vector<Row> rows = Run(e.dialect, CorpusText("xssGradeRota", e.dialect), params);
    EXPECT_EQ(Column(rows, 1), e.numbers);
    // Stops, with their return flags: P5 (no operation type) is a customer stop, and P6
    // (operation type not 'L') is still listed, since 'L' only restricts the outer join.
    std::vector<std::string> stops;
    for (const Row& row : rows) stops.push_back(*row[2] + "/" + *row[10]);
    std::sort(stops.begin(), stops.end());
    EXPECT_EQ(stops, (std::vector<std::string>{"F2/N", "F2/S", "N1/N", "N2/N", "N3/N", "N4/N"}));
    for (const Row& row : rows) {
      if (*row[2] == "N3") {
        EXPECT_EQ(Show(row[6]), Show(e.address_without_street));
      }
    }
  }
}

TEST_P(ProductSemantics, EmptyStopNumberIsCountedAsMissingOnlyByOracle) {
  // Each dialect stores one route row with the literal '' as its stop number, on a vehicle
  // of its own.
  const std::string insert =
      "INSERT INTO ORDEMENTREGRADE (CDFILIAL, NRGRADEDISTR, CDVIATURA, NRPEDIDO, NRITEMPED, "
      "NRORDENTREGRADE) "
      "VALUES ('F1', 'G1', :P_CDVIATURA, 'P1', '1', '')";
  const struct {
    Dialect dialect;
    const char* vehicle;
    const char* missing;
  } cases[] = {{Dialect::kOracle, "B1", "1"}, {Dialect::kMsSql, "B2", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DialectName(c.dialect));
    Run(c.dialect, insert, {{"P_CDVIATURA", c.vehicle}});
    const Params params = {
        {"P_NRGRADEDISTR", "G1"}, {"P_CDFILIAL", "F1"}, {"P_CDVIATURA", c.vehicle}};
    EXPECT_EQ(Run(c.dialect, CorpusText("xssVerificaOrdem", c.dialect), params),
              (std::vector<Row>{{c.missing}}));
  }
}

// --- single-row subqueries -------------------------------------------------------------

TEST_P(ProductSemantics, SingleRowSubqueryWithSeveralRowsFails) {
  FillStops(*db_);
  Fill(*db_, {"INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE) VALUES ('C8', 'DUP'), ('C9', 'DUP')"});
  const Params shared = {
      {"P_NRGRADEDISTR", "G1"}, {"P_CDFILIAL", "F1"}, {"P_CDVIATURA", "B1"}, {"P_LOCAL", "DUP"}};
  Params unique = shared;
  unique["P_LOCAL"] = "N1";
  for (Dialect dialect : {Dialect::kOracle, Dialect::kMsSql}) {
    SCOPED_TRACE(DialectName(dialect));
    const std::string text = CorpusText("xqryPedidoGrade", dialect);
    EXPECT_EQ(Run(dialect, text, unique), (std::vector<Row>{{"P1"}}));
    EXPECT_THROW(Run(dialect, text, shared), std::runtime_error);
  }
}

// --- (+) outer joins -------------------------------------------------------------------

TEST_P(ProductSemantics, OuterJoinMarkerGivesOracleRows) {
  Fill(*db_,
       {"INSERT INTO MUNICIPIO (CDMUNICIPIO, NMMUNICIPIO) VALUES ('M1', 'Cidade'), ('M2', 'Vila')",
        "INSERT INTO CLIENTE (CDCLIENTE) VALUES ('C1'), ('C2')",
        "INSERT INTO ENDECLIE (CDCLIENTE, IDTPENDECLIE, CDMUNICIPIO) VALUES ('C1', 'T', 'M1'), "
        "('C2', 'P', 'M1')"});
  struct Case {
    const char* text;
    std::vector<Row> expected;
  } cases[] = {
      // The optional table is written first.
      {"SELECT MU.NMMUNICIPIO, EN.CDCLIENTE FROM ENDECLIE EN, MUNICIPIO MU "
       "WHERE MU.CDMUNICIPIO = EN.CDMUNICIPIO (+) ORDER BY MU.NMMUNICIPIO, EN.CDCLIENTE",
       {{"Cidade", "C1"}, {"Cidade", "C2"}, {"Vila", kNull}}},
      // A constant filter with (+) belongs to the join...
      {"SELECT MU.NMMUNICIPIO, EN.CDCLIENTE FROM ENDECLIE EN, MUNICIPIO MU "
       "WHERE MU.CDMUNICIPIO = EN.CDMUNICIPIO (+) AND EN.IDTPENDECLIE (+) = 'T' ORDER BY 1",
       {{"Cidade", "C1"}, {"Vila", kNull}}},
      // ... and without it filters after the join.
      {"SELECT MU.NMMUNICIPIO, EN.CDCLIENTE FROM ENDECLIE EN, MUNICIPIO MU "
       "WHERE MU.CDMUNICIPIO = EN.CDMUNICIPIO (+) AND EN.IDTPENDECLIE = 'T' ORDER BY 1",
       {{"Cidade", "C1"}}},
      // The optional table depends on a table written after it, and is then filtered
      // against a third one (the order sqlglot gets wrong).
      {"SELECT CL.CDCLIENTE, MU.NMMUNICIPIO FROM CLIENTE CL, ENDECLIE EN, MUNICIPIO MU "
       "WHERE CL.CDCLIENTE = EN.CDCLIENTE AND EN.CDMUNICIPIO (+) = MU.CDMUNICIPIO ORDER BY 1",
       {{"C1", "Cidade"}, {"C2", "Cidade"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(Dialect::kOracle, c.text), c.expected);
  }
}

// --- session records -------------------------------------------------------------------

TEST_P(ProductSemantics, SessionRecordIsWrittenAndDeletedWithTheSessionKeys) {
  struct Case {
    Dialect dialect;
    const char* insert;
    const char* remove;
    Row keys;  // NRSID, NRAUDSID
  } cases[] = {
      {Dialect::kOracle,
       "GravaSessaoTuning_operador",
       "ApagaSessaoTuning_operador",
       {kFixtureSid, kFixtureSessionId}},
      {Dialect::kOracle,
       "GravaSessaoTuning_basico",
       "ApagaSessaoTuning_basico",
       {kFixtureSid, kNull}},
      {Dialect::kMsSql,
       "GravaSessaoTuning_operador",
       "ApagaSessaoTuning",
       {kFixtureSpid, kFixtureSpid}},
      {Dialect::kMsSql, "GravaSessaoTuning_basico", "ApagaSessaoTuning", {kFixtureSpid, kNull}},
  };
  const std::string read =
      "SELECT NRSID, NRAUDSID, DSREMOTEHOST FROM SQLWEBTUNNING WHERE DTSTARTDATE IS NOT NULL";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.insert) + " " + DialectName(c.dialect));
    Run(c.dialect, CorpusText(c.insert, c.dialect),
        {{"REMOTEHOST", "MAQUINA"}, {"SERVERDID", "7"}});
    Row expected = c.keys;
    expected.push_back("MAQUINA");
    EXPECT_EQ(db_->Query(read, {}), (std::vector<Row>{expected}));
    Run(c.dialect, CorpusText(c.remove, c.dialect));
    EXPECT_TRUE(db_->Query(read, {}).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductSemantics,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineParamName);

}  // namespace
}  // namespace platform::dbserver::bridge::testing
