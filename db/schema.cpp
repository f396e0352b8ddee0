/*
 * Describes the database as data and turns that description into SQL for the engine in use.
 * BuildSchema lists the tables through SchemaBuilder, and Schema() keeps the result for the life
 * of the program. SchemaStatements renders it as CREATE TABLE and CREATE INDEX, and CreateSchema
 * runs those statements and records the tables in TABELA, in one transaction. The order of the
 * list is the order of creation, so a table must come after the ones its foreign keys name.
 */
#include "db/schema.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace db {
namespace {

using platform::dbserver::EngineKind;

ColumnDef Text(std::string name, int width) { return {std::move(name), ColumnKind::kText, width}; }
ColumnDef Number(std::string name) { return {std::move(name), ColumnKind::kNumber}; }
ColumnDef Integer(std::string name) { return {std::move(name), ColumnKind::kInteger}; }
ColumnDef DateTime(std::string name) { return {std::move(name), ColumnKind::kDateTime}; }
ColumnDef Bytes(std::string name) { return {std::move(name), ColumnKind::kBytes}; }
// Needed only for columns outside a primary key, as Table() marks key columns itself. It takes and
// returns a copy, so it can wrap the other column helpers.
ColumnDef Required(ColumnDef c) {
  c.not_null = true;
  return c;
}

const TableDef& FindIn(const std::vector<TableDef>& tables, const std::string& name) {
  for (const TableDef& t : tables) {
    if (t.name == name) return t;
  }
  throw platform::base::EListError("No table " + name + " in the schema");
}

// Builds the tables in order, naming keys by the convention of schema.h.
class SchemaBuilder {
 public:
  // The returned reference points into tables_, and the next call may move that vector's elements.
  // Finish the References, Check and Index calls for a table before adding another one.
  TableDef& Table(std::string name, std::string description, std::vector<ColumnDef> columns,
                  std::vector<std::string> primary_key) {
    for (ColumnDef& c : columns) {
      // SQLite accepts nulls in most primary keys unless the column says NOT NULL, so key columns
      // are marked here for each engine. In FILIAL, CDFILIAL becomes required and NMFILIAL may
      // stay null.
      if (std::find(primary_key.begin(), primary_key.end(), c.name) != primary_key.end()) {
        c.not_null = true;
      }
    }
    return tables_.emplace_back(TableDef{std::move(name),
                                         std::move(description),
                                         std::move(columns),
                                         std::move(primary_key),
                                         {},
                                         {},
                                         {}});
  }

  // A foreign key of `child` on the primary key of `parent` (built before it), the
  // columns given in the order of that key.
  void References(TableDef& child, const std::string& parent, std::vector<std::string> columns) {
    // Throws EListError when the parent has not been added yet, which catches a wrong table order
    // while the schema is built, before any SQL runs.
    const TableDef& p = Find(parent);
    std::string name = "FK_" + child.name + "_" + parent;
    const auto same_parent =
        std::count_if(child.foreign_keys.begin(), child.foreign_keys.end(),
                      [&](const ForeignKeyDef& f) { return f.parent == parent; });
    // Constraint names must differ within a table. PEDIDO refers to FILIAL twice, which gives
    // FK_PEDIDO_FILIAL and then FK_PEDIDO_FILIAL_2.
    if (same_parent > 0) name += "_" + std::to_string(same_parent + 1);
    // Columns pair with the parent's key by position. ITGRADEDISTR must pass NRPEDIDO before
    // CDFILIAL for PEDIDO, whose key has that order, but CDFILIAL first for GRADEDISTR; swapped
    // names would compare a branch with an order number.
    child.foreign_keys.push_back({std::move(name), std::move(columns), parent, p.primary_key});
  }

  void Check(TableDef& table, const std::string& column, std::string condition) {
    table.checks.push_back({"CK_" + table.name + "_" + column, std::move(condition)});
  }

  // Index names are shared by a whole schema in PostgreSQL and a whole database in SQLite. The
  // table's name in front lets three tables use the label "GRADEVIAT" without a clash.
  void Index(TableDef& table, const std::string& what, std::vector<std::string> columns) {
    table.indexes.push_back({"IX_" + table.name + "_" + what, std::move(columns)});
  }

  const TableDef& Find(const std::string& name) const { return FindIn(tables_, name); }

  std::vector<TableDef> Take() { return std::move(tables_); }

 private:
  std::vector<TableDef> tables_;
};

std::vector<TableDef> BuildSchema() {
  SchemaBuilder s;
  s.Table("TABELA", "Tabelas do sistema", {Text("NMTABELABD", 30), Text("DSTABELABD", 60)},
          {"NMTABELABD"});
  // The counters of NOVO_CODIGO (NRSEQUENCIAL, the last value drawn) and NOVO_CODIGO_ALFA
  // (DSSEQUENCIALALFA, the last alphanumeric value, null until the first draw).
  s.Table("CONTADOR", "Contadores de códigos",
          {Text("NMCONTADOR", 30), Required(Integer("NRSEQUENCIAL")), Text("DSSEQUENCIALALFA", 20)},
          {"NMCONTADOR"});
  // One row a running call; a row a failed delete left behind must not block the next
  // call of a session that reuses the number, so the table has no key.
  TableDef& tuning =
      s.Table("SQLWEBTUNNING", "Sessões do servidor de aplicação",
              {Number("NRSID"), Number("NRAUDSID"), Text("DSREMOTEADDR", 15),
               Text("DSREMOTEHOST", 15), Text("DSREMOTEAPPL", 10), Text("DSREMOTEOPER", 12),
               Text("DSSERVERRDM", 20), Text("DSSERVERDLL", 15), Text("DSSERVMETHOD", 255),
               Number("NRSERVERDID"), DateTime("DTSTARTDATE")},
              {});
  // A table without a primary key gets no index by itself, so each of the two numbers needs its
  // own.
  s.Index(tuning, "NRSID", {"NRSID"});
  s.Index(tuning, "NRAUDSID", {"NRAUDSID"});

  s.Table("MUNICIPIO", "Município",
          {Text("CDPAIS", 4), Text("SGESTADO", 2), Text("CDMUNICIPIO", 7), Text("NMMUNICIPIO", 40)},
          {"CDPAIS", "SGESTADO", "CDMUNICIPIO"});
  s.Table("FILIAL", "Filial", {Text("CDFILIAL", 4), Text("NMFILIAL", 50)}, {"CDFILIAL"});
  // Addresses name their municipality without a foreign key: an address whose municipality
  // is unknown is a case the error list reports.
  TableDef& endefili =
      s.Table("ENDEFILI", "Endereço da filial",
              {Text("CDFILIAL", 4), Text("NRSEQENDEFILI", 4), Text("IDTPENDEFILI", 1),
               Text("DSENDEFILI", 40), Text("NRCEPFILI", 15), Text("CDMUNICIPIO", 7),
               Text("CDPAIS", 4), Text("SGESTADO", 2)},
              {"CDFILIAL", "NRSEQENDEFILI"});
  s.References(endefili, "FILIAL", {"CDFILIAL"});
  // Leads with the type, to find the addresses of one type and join them by branch. The primary
  // key starts with the branch instead.
  s.Index(endefili, "TIPO", {"IDTPENDEFILI", "CDFILIAL"});
  TableDef& parexp =
      s.Table("PAREXPEDICAO", "Parâmetros de expedição",
              {Text("CDFILIAL", 4), Text("DSCODIGOUTILIZA", 300), Text("IDEXITRANSPDIST", 1)},
              {"CDFILIAL"});
  s.References(parexp, "FILIAL", {"CDFILIAL"});

  TableDef& cliente = s.Table("CLIENTE", "Cliente",
                              {Text("CDCLIENTE", 21), Text("NRINSJURCLIE", 20),
                               Text("NMFANTCLIE", 50), Text("IDTPIJURCLIE", 1)},
                              {"CDCLIENTE"});
  s.Index(cliente, "NRINSJURCLIE", {"NRINSJURCLIE"});
  TableDef& endeclie =
      s.Table("ENDECLIE", "Endereço do cliente",
              {Text("CDCLIENTE", 21), Text("NRSEQENDECLIE", 4), Text("IDTPENDECLIE", 1),
               Text("DSENDECLIE", 40), Text("NRCEPCLIE", 15), Text("CDMUNICIPIO", 7),
               Text("CDPAIS", 4), Text("SGESTADO", 2)},
              {"CDCLIENTE", "NRSEQENDECLIE"});
  s.References(endeclie, "CLIENTE", {"CDCLIENTE"});
  s.Index(endeclie, "TIPO", {"IDTPENDECLIE", "CDCLIENTE"});

  // A code is unique only together with its direction, so an order has to match on both columns to
  // find its type.
  s.Table("TIPOOPERAC", "Tipo de operação",
          {Text("CDTIPOOPER", 2), Text("IDENTRSAIDOP", 1), Text("IDORIGDESTOP", 1)},
          {"CDTIPOOPER", "IDENTRSAIDOP"});
  // An order may name an operation type that does not exist: the statements outer-join it
  // and leave such orders out, so there is no foreign key on it.
  TableDef& pedido =
      s.Table("PEDIDO", "Pedido",
              {Text("NRPEDIDO", 10), Text("CDFILIAL", 4), Text("CDCLIENTE", 21),
               Text("CDFILIALPED", 4), Text("CDTIPOOPER", 2), Text("IDENTRSAIDOP", 1)},
              {"NRPEDIDO", "CDFILIAL"});
  s.References(pedido, "FILIAL", {"CDFILIAL"});
  // A foreign key with a null column is not checked. That lets a customer order leave CDFILIALPED
  // null and a transfer leave CDCLIENTE null, while a value that is present must exist in the
  // parent table.
  s.References(pedido, "FILIAL", {"CDFILIALPED"});
  s.References(pedido, "CLIENTE", {"CDCLIENTE"});

  s.Table("TRANSPORT", "Transportadora",
          {Text("NRINSJURTRAN", 20), Text("IDTPIJURTRAN", 1), Text("DSENDETRAN", 40),
           Text("SGESTADO", 2), Text("CDPAIS", 4), Text("CDMUNICIPIO", 7), Text("NRCEPTRAN", 15)},
          {"NRINSJURTRAN", "IDTPIJURTRAN"});
  TableDef& viatura = s.Table("VIATURA", "Viatura",
                              {Text("CDVIATURA", 4), Number("QTCAPACIVIAT"), Number("VRVOLUMEVIAT"),
                               Text("IDTPIJURTRAN", 1), Text("NRINSJURTRAN", 20),
                               Text("DSTIPOVEIC", 50), Text("NRPLACA", 8)},
                              {"CDVIATURA"});
  s.References(viatura, "TRANSPORT", {"NRINSJURTRAN", "IDTPIJURTRAN"});

  s.Table("EXPEDICAO", "Expedição", {Text("NREXPEDICAO", 10)}, {"NREXPEDICAO"});

  TableDef& grade =
      s.Table("GRADEDISTR", "Grade de distribuição",
              {Text("CDFILIAL", 4), Text("NRGRADEDISTR", 10), DateTime("DTHRGERGRADE"),
               Text("IDSTATUSGRADE", 1), Text("CDOPERLANCGRAD", 12)},
              {"CDFILIAL", "NRGRADEDISTR"});
  s.References(grade, "FILIAL", {"CDFILIAL"});
  // The vehicle is part of the key, so one order item can be split over several vehicles, with one
  // row for each. The product is not, so an item cannot appear twice on a vehicle under different
  // products.
  TableDef& item = s.Table(
      "ITGRADEDISTR", "Item da grade de distribuição",
      {Text("CDFILIAL", 4), Text("NRGRADEDISTR", 10), Text("NRPEDIDO", 10), Text("NRITEMPED", 10),
       Text("CDPRODUTO", 10), Text("CDVIATURA", 4), DateTime("DTHRENTGRADE"),
       Text("CDROTATRANS", 6), Text("IDSTATUSITGR", 1), Number("QTTRANSPITGR"),
       Number("VRPESTRANSPITGR"), Number("VRVOLTRANSPITGR"), Text("IDRETGRADEDISTR", 1)},
      {"CDFILIAL", "NRGRADEDISTR", "NRPEDIDO", "NRITEMPED", "CDVIATURA"});
  s.References(item, "GRADEDISTR", {"CDFILIAL", "NRGRADEDISTR"});
  s.References(item, "PEDIDO", {"NRPEDIDO", "CDFILIAL"});
  s.References(item, "VIATURA", {"CDVIATURA"});
  // The grid is written only with positive quantities; a row of 0 is removed instead.
  s.Check(item, "QTTRANSPITGR", "QTTRANSPITGR > 0");
  // Free weight and volume: a vehicle's active load on one date. The index holds every
  // column the two sums read, so that they never visit the table.
  s.Index(item, "VIATURA",
          {"CDVIATURA", "DTHRENTGRADE", "IDSTATUSITGR", "CDFILIAL", "NRGRADEDISTR",
           "VRPESTRANSPITGR", "VRVOLTRANSPITGR"});
  // Stop list, error list, orders and items of a vehicle in a grid.
  s.Index(item, "GRADEVIAT", {"NRGRADEDISTR", "CDVIATURA", "CDFILIAL"});

  // Has the same five key columns as ITGRADEDISTR but no foreign key on it. The database therefore
  // neither removes nor protects these rows when a grid item is deleted; the code that deletes
  // items has to keep the two in step.
  TableDef& ordem = s.Table(
      "ORDEMENTREGRADE", "Ordem de entrega da grade",
      {Text("CDFILIAL", 4), Text("NRGRADEDISTR", 10), Text("NRPEDIDO", 10), Text("NRITEMPED", 10),
       Text("CDVIATURA", 4), Text("CDPRODUTO", 10), Text("NRORDENTREGRADE", 5),
       Text("QTTEMPTOTALGRAD", 10), Text("QTDISTTOTALGRAD", 10)},
      {"CDFILIAL", "NRGRADEDISTR", "NRPEDIDO", "NRITEMPED", "CDVIATURA"});
  s.References(ordem, "GRADEDISTR", {"CDFILIAL", "NRGRADEDISTR"});
  s.References(ordem, "PEDIDO", {"NRPEDIDO", "CDFILIAL"});
  s.References(ordem, "VIATURA", {"CDVIATURA"});
  s.Index(ordem, "GRADEVIAT", {"NRGRADEDISTR", "CDVIATURA", "CDFILIAL"});

  // Several rows a vehicle in a grid, none of them addressed alone: no key.
  TableDef& itinerario =
      s.Table("ITINERARIOGRADE", "Itinerário da grade",
              {Required(Text("NRGRADEDISTR", 10)), Required(Text("CDFILIAL", 4)),
               Text("NRPEDIDO", 10), Required(Text("CDVIATURA", 4)), Bytes("DSITINERAGRADE"),
               Text("NRITEMPED", 10), Text("CDPRODUTO", 10), Text("NRORDENTREGRADE", 5)},
              {});
  s.References(itinerario, "GRADEDISTR", {"CDFILIAL", "NRGRADEDISTR"});
  s.References(itinerario, "VIATURA", {"CDVIATURA"});
  s.Index(itinerario, "GRADEVIAT", {"CDFILIAL", "NRGRADEDISTR", "CDVIATURA"});
  return s.Take();
}

std::string TypeOf(const ColumnDef& c, EngineKind engine) {
  const bool pg = engine == EngineKind::kPostgreSql;
  switch (c.kind) {
    case ColumnKind::kText:
      // The "C" collation compares text byte by byte, as SQLite does by default, so sorting and
      // range conditions agree on both engines. SQLite does not enforce the width, so a text that
      // is too long is refused only by PostgreSQL.
      return "VARCHAR(" + std::to_string(c.width) + ")" + (pg ? " COLLATE \"C\"" : "");
    case ColumnKind::kNumber:
      return "DOUBLE PRECISION";
    case ColumnKind::kInteger:
      return "BIGINT";
    case ColumnKind::kDateTime:
      return pg ? "TIMESTAMP(3)" : "TIMESTAMP";
    case ColumnKind::kBytes:
      return pg ? "BYTEA" : "BLOB";
  }
  return {};
}

std::string List(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string CreateTable(const TableDef& t, EngineKind engine) {
  std::string sql = "CREATE TABLE " + t.name + " (";
  // Each clause puts the separator before itself. It turns into a comma after the first column, so
  // keys and checks can follow without knowing which clause comes last.
  const char* sep = "\n  ";
  for (const ColumnDef& c : t.columns) {
    sql += sep + c.name + " " + TypeOf(c, engine) + (c.not_null ? " NOT NULL" : "");
    sep = ",\n  ";
  }
  if (!t.primary_key.empty()) {
    // The parentheses are needed: sep and the literal are both plain character pointers, which
    // cannot be added, so the right side must become a std::string first.
    sql +=
        sep + ("CONSTRAINT " + t.PrimaryKeyName() + " PRIMARY KEY (" + List(t.primary_key) + ")");
  }
  for (const ForeignKeyDef& f : t.foreign_keys) {
    sql += sep + ("CONSTRAINT " + f.name + " FOREIGN KEY (" + List(f.columns) + ") REFERENCES " +
                  f.parent + " (" + List(f.parent_columns) + ")");
  }
  for (const CheckDef& c : t.checks) {
    sql += sep + ("CONSTRAINT " + c.name + " CHECK (" + c.condition + ")");
  }
  return sql + "\n)";
}

}  // namespace

const ColumnDef& TableDef::Column(const std::string& column) const {
  for (const ColumnDef& c : columns) {
    if (c.name == column) return c;
  }
  throw platform::base::EListError("No column " + column + " in table " + name);
}

// Built on the first call, and only once even if several threads arrive together. The list never
// changes afterwards, so references from here and from FindTable stay valid until the program
// ends.
const std::vector<TableDef>& Schema() {
  static const std::vector<TableDef> schema = BuildSchema();
  return schema;
}

const TableDef& FindTable(const std::string& name) { return FindIn(Schema(), name); }

// Each table is followed by its own indexes. The statements carry no semicolon, so a caller that
// joins them into a script must add it.
std::vector<std::string> SchemaStatements(EngineKind engine) {
  std::vector<std::string> statements;
  for (const TableDef& t : Schema()) {
    statements.push_back(CreateTable(t, engine));
    for (const IndexDef& i : t.indexes) {
      statements.push_back("CREATE INDEX " + i.name + " ON " + t.name + " (" + List(i.columns) +
                           ")");
    }
  }
  return statements;
}

// PostgreSQL and SQLite can both roll back CREATE statements, so a failure leaves no half-made
// schema. The statements have no IF NOT EXISTS: a second run fails on the first table and leaves
// the existing ones as they were.
void CreateSchema(platform::dbserver::Session& session) {
  session.Begin();
  try {
    std::string script;
    for (const std::string& s : SchemaStatements(session.Kind())) script += s + ";\n";
    session.ExecuteScript(script);
    // TABELA exists only once the script has run. It gets a row for each table, itself included,
    // with the description converted from UTF-8 as the demo texts are.
    for (const TableDef& t : Schema()) {
      session.Execute("INSERT INTO TABELA (NMTABELABD, DSTABELABD) VALUES ($1, $2)",
                      {t.name, platform::base::Utf8ToAnsi(t.description)});
    }
    session.Commit();
  } catch (...) {
    if (session.InTransaction()) session.Rollback();
    throw;
  }
}

}  // namespace db
