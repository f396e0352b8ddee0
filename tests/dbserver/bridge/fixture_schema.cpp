/*
 * Turns one static list of tables into two products: the catalog the translator reads, and the
 * CREATE TABLE statements that build the same tables in an engine. FixtureCatalog copies names and
 * value types as they are, while FixtureDdl passes each type through SqlType to get the engine's
 * column type. A column added to the list thus reaches both. The tables carry no keys, defaults or
 * NOT NULL, so a test may insert partial rows in any order.
 */
#include "fixture_schema.h"

#include <sstream>
#include <utility>

namespace platform::dbserver::bridge::testing {
namespace {

// The names point at string literals, which live as long as the program. The order of the columns
// is also their order in the created table.
struct Table {
  const char* name;
  std::vector<std::pair<const char*, ValueType>> columns;
};

// Shorthand that keeps the list below readable; the unnamed namespace keeps such short names out
// of other files.
constexpr ValueType T = ValueType::kText;
constexpr ValueType N = ValueType::kNumber;
constexpr ValueType D = ValueType::kDateTime;
constexpr ValueType B = ValueType::kBytes;

// Built once, on the first call, and returned by reference, so both public functions read the same
// list. The system views of Oracle and SQL Server, such as V$SESSION and SYSOBJECTS, are plain
// tables here, because neither test engine has them.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"SQLWEBTUNNING",
       {{"NRSID", N},
        {"NRAUDSID", N},
        {"DSREMOTEADDR", T},
        {"DSREMOTEHOST", T},
        {"DSREMOTEAPPL", T},
        {"DSREMOTEOPER", T},
        {"DSSERVERRDM", T},
        {"DSSERVERDLL", T},
        {"DSSERVMETHOD", T},
        {"NRSERVERDID", N},
        {"DTSTARTDATE", D}}},
      {"V$SESSION", {{"SID", N}, {"AUDSID", N}}},
      {"ALL_CONSTRAINTS",
       {{"OWNER", T}, {"CONSTRAINT_NAME", T}, {"TABLE_NAME", T}, {"R_CONSTRAINT_NAME", T}}},
      {"SYSOBJECTS", {{"NAME", T}, {"ID", N}, {"XTYPE", T}}},
      {"SYSREFERENCES", {{"CONSTID", N}, {"FKEYID", N}, {"RKEYID", N}}},
      {"TABELA", {{"NMTABELABD", T}, {"DSTABELABD", T}}},
      {"VIATURA",
       {{"CDVIATURA", T},
        {"QTCAPACIVIAT", N},
        {"VRVOLUMEVIAT", N},
        {"IDTPIJURTRAN", T},
        {"NRINSJURTRAN", T},
        {"DSTIPOVEIC", T},
        {"NRPLACA", T}}},
      {"GRADEDISTR",
       {{"CDFILIAL", T},
        {"NRGRADEDISTR", T},
        {"DTHRGERGRADE", D},
        {"IDSTATUSGRADE", T},
        {"CDOPERLANCGRAD", T}}},
      {"ITGRADEDISTR",
       {{"CDFILIAL", T},
        {"NRGRADEDISTR", T},
        {"NRPEDIDO", T},
        {"NRITEMPED", T},
        {"CDPRODUTO", T},
        {"CDVIATURA", T},
        {"DTHRENTGRADE", D},
        {"CDROTATRANS", T},
        {"IDSTATUSITGR", T},
        {"QTTRANSPITGR", N},
        {"VRPESTRANSPITGR", N},
        {"VRVOLTRANSPITGR", N},
        {"IDRETGRADEDISTR", T}}},
      {"ORDEMENTREGRADE",
       {{"CDFILIAL", T},
        {"NRGRADEDISTR", T},
        {"CDVIATURA", T},
        {"NRPEDIDO", T},
        {"NRITEMPED", T},
        {"CDPRODUTO", T},
        {"NRORDENTREGRADE", T},
        {"QTTEMPTOTALGRAD", T},
        {"QTDISTTOTALGRAD", T}}},
      {"ITINERARIOGRADE",
       {{"NRGRADEDISTR", T},
        {"CDFILIAL", T},
        {"NRPEDIDO", T},
        {"CDVIATURA", T},
        {"DSITINERAGRADE", B},
        {"NRITEMPED", T},
        {"CDPRODUTO", T},
        {"NRORDENTREGRADE", T}}},
      {"PEDIDO",
       {{"NRPEDIDO", T},
        {"CDFILIAL", T},
        {"CDCLIENTE", T},
        {"CDFILIALPED", T},
        {"CDTIPOOPER", T},
        {"IDENTRSAIDOP", T}}},
      {"TIPOOPERAC", {{"CDTIPOOPER", T}, {"IDENTRSAIDOP", T}, {"IDORIGDESTOP", T}}},
      {"CLIENTE", {{"CDCLIENTE", T}, {"NRINSJURCLIE", T}, {"NMFANTCLIE", T}, {"IDTPIJURCLIE", T}}},
      {"ENDECLIE",
       {{"CDCLIENTE", T},
        {"IDTPENDECLIE", T},
        {"DSENDECLIE", T},
        {"NRCEPCLIE", T},
        {"CDMUNICIPIO", T},
        {"CDPAIS", T},
        {"SGESTADO", T}}},
      {"FILIAL", {{"CDFILIAL", T}, {"NMFILIAL", T}}},
      {"ENDEFILI",
       {{"CDFILIAL", T},
        {"IDTPENDEFILI", T},
        {"DSENDEFILI", T},
        {"NRCEPFILI", T},
        {"CDMUNICIPIO", T},
        {"CDPAIS", T},
        {"SGESTADO", T}}},
      {"MUNICIPIO", {{"CDMUNICIPIO", T}, {"CDPAIS", T}, {"SGESTADO", T}, {"NMMUNICIPIO", T}}},
      {"PAREXPEDICAO", {{"CDFILIAL", T}, {"DSCODIGOUTILIZA", T}, {"IDEXITRANSPDIST", T}}},
      {"TRANSPORT",
       {{"NRINSJURTRAN", T},
        {"DSENDETRAN", T},
        {"SGESTADO", T},
        {"CDPAIS", T},
        {"CDMUNICIPIO", T},
        {"NRCEPTRAN", T}}},
      {"EXPEDICAO", {{"NREXPEDICAO", T}}},
  };
  return tables;
}

// Any engine other than PostgreSQL gets the SQLite types, and any value type without a case of its
// own becomes text. SQLite does not enforce the length in VARCHAR(100), but PostgreSQL refuses a
// longer text.
const char* SqlType(ValueType type, Engine engine) {
  switch (type) {
    case ValueType::kNumber:
      return "DOUBLE PRECISION";
    case ValueType::kDateTime:
      // In SQLite a column declared TIMESTAMP would have numeric affinity and could turn
      // number-like text into a number; TEXT keeps it as written.
      return engine == Engine::kPostgres ? "TIMESTAMP(0)" : "TEXT";
    case ValueType::kBytes:
      return engine == Engine::kPostgres ? "BYTEA" : "BLOB";
    default:
      return "VARCHAR(100)";
  }
}

}  // namespace

Catalog FixtureCatalog() {
  Catalog catalog;
  for (const Table& table : Tables()) {
    std::vector<Catalog::Column> columns;
    for (const auto& [name, type] : table.columns) columns.push_back({name, type});
    // The vector is new for each table, so moving it away leaves the shared list untouched.
    catalog.AddTable(table.name, std::move(columns));
  }
  return catalog;
}

std::vector<std::string> FixtureDdl(Engine engine) {
  std::vector<std::string> ddl;
  for (const Table& table : Tables()) {
    std::ostringstream out;
    out << "CREATE TABLE " << table.name << " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      // The separator goes before each column but the first: EXPEDICAO gives CREATE TABLE
      // EXPEDICAO (NREXPEDICAO VARCHAR(100)). Names are left unquoted, so PostgreSQL folds them to
      // lower case just as it does in unquoted queries.
      out << (i ? ", " : "") << table.columns[i].first << " "
          << SqlType(table.columns[i].second, engine);
    }
    out << ")";
    ddl.push_back(out.str());
  }
  return ddl;
}

}  // namespace platform::dbserver::bridge::testing
