// Stored procedures: their parameters from the driver's catalog (SQLProcedureColumns),
// and calls in the ODBC escape "{call name(?, ...)}" with output parameters bound to
// buffers that the driver fills once every result of the call has been read.
#include <algorithm>
#include <optional>

#include "platform/base/errors.h"
#include "platform/drivers/odbc/backend.h"

namespace platform::drivers::odbc {
namespace {

using base::EDatabaseError;
using base::Variant;

// Columns of the result of SQLProcedureColumns (1-based, as ODBC numbers them).
constexpr std::size_t kColumnName = 4, kColumnType = 5, kDataType = 6, kColumnSize = 8,
                      kDecimalDigits = 10;

// The flags tell a part that was not written from one written empty, as the schema in ".name";
// only the former becomes a null argument.
struct QualifiedName {
  std::string catalog, schema, name;
  bool has_catalog = false, has_schema = false;
};

// Cuts from the right, so the name is what follows the last dot and the schema what follows the
// dot before it. "catalog.owner.name" is cut at 13 and then at 7; in "a.b.c.d" the catalog keeps
// its dot and is "a.b".
QualifiedName Split(std::string_view text) {
  QualifiedName q;
  const std::size_t last = text.rfind('.');
  q.name = std::string(text.substr(last == std::string_view::npos ? 0 : last + 1));
  if (last == std::string_view::npos) return q;
  const std::string_view owner = text.substr(0, last);
  const std::size_t dot = owner.rfind('.');
  q.has_schema = true;
  q.schema = std::string(owner.substr(dot == std::string_view::npos ? 0 : dot + 1));
  if (dot != std::string_view::npos) {
    q.has_catalog = true;
    q.catalog = std::string(owner.substr(0, dot));
  }
  return q;
}

// The schema and procedure arguments of the catalog functions are search patterns, in
// which "_" and "%" are wildcards ("NOVO_CODIGO" would match "NOVOXCODIGO").
std::string Escape(std::string_view name, const std::string& escape) {
  if (escape.empty()) return std::string(name);
  std::string out;
  for (const char c : name) {
    // The escape character is itself escaped, or it would change the meaning of the character
    // after it. With "\" as the escape, "NOVO_CODIGO" becomes "NOVO\_CODIGO".
    if (c == '_' || c == '%' || c == escape.front()) out += escape;
    out.push_back(c);
  }
  return out;
}

// SQL_RESULT_COL must be filtered out by the caller, since here it would pass for a parameter of
// unknown direction. CallProcedure binds kUnknown parameters as inputs.
ParamDirection DirectionOf(std::int64_t column_type) {
  switch (column_type) {
    case SQL_PARAM_INPUT:
      return ParamDirection::kInput;
    case SQL_PARAM_INPUT_OUTPUT:
      return ParamDirection::kInputOutput;
    case SQL_PARAM_OUTPUT:
      return ParamDirection::kOutput;
    case SQL_RETURN_VALUE:
      return ParamDirection::kReturnValue;
    default:
      return ParamDirection::kUnknown;
  }
}

// Catalog columns such as the size or the decimal digits can be null where they do not apply to
// the type, hence the fallback.
std::int64_t IntegerOr(const Variant& v, std::int64_t otherwise) {
  return v.IsClear() ? otherwise : v.AsInt64();
}

// Arguments of a catalog function: a null pointer where the name has no such part.
struct CatalogArgument {
  explicit CatalogArgument(const std::optional<std::string>& text, const TextCodec& codec) {
    if (text) wide = codec.ToDriver(*text);
  }
  SQLWCHAR* Pointer() { return wide.empty() ? nullptr : wide.data(); }
  // SQL_NTS makes the driver manager look for the terminating zero, so the length need not be
  // counted. The pointer refers to the buffer of this object, which must therefore outlive the
  // call it is passed to.
  SQLSMALLINT Length() const { return wide.empty() ? 0 : SQL_NTS; }
  WideText wide;
};

}  // namespace

// Works in two steps on one statement handle: it first looks the procedure up, then reads its
// parameters. The lookup is needed because a procedure without parameters gives no parameter rows
// either; that case returns an empty list, while an unknown name throws.
std::vector<ProcedureParameter> OdbcSession::DescribeProcedure(std::string_view name) {
  if (!info_.procedures) {
    throw EDatabaseError("The ODBC data source (" + info_.dbms_name + ") has no stored procedures");
  }
  const QualifiedName q = Split(name);
  const std::string escape = InfoText(SQL_SEARCH_PATTERN_ESCAPE);
  // The catalog is passed unescaped because ODBC does not treat this argument as a search pattern;
  // an added escape character would become part of the name.
  CatalogArgument catalog(q.has_catalog ? std::optional(q.catalog) : std::nullopt, codec_);
  CatalogArgument schema(q.has_schema ? std::optional(Escape(q.schema, escape)) : std::nullopt,
                         codec_);
  CatalogArgument procedure(std::optional(Escape(q.name, escape)), codec_);

  OdbcHandle stmt = NewStatement();
  Check(SQLProceduresW(stmt.Get(), catalog.Pointer(), catalog.Length(), schema.Pointer(),
                       schema.Length(), procedure.Pointer(), procedure.Length()),
        stmt, codec_, "Looking up a procedure");
  const bool found = !ReadResults(stmt, codec_, false).rows.empty();
  // Closes the cursor of the lookup so that the same handle can run the second catalog function;
  // an open cursor would make that call fail.
  SQLFreeStmt(stmt.Get(), SQL_CLOSE);
  if (!found) {
    throw EDatabaseError("The ODBC data source has no stored procedure \"" + std::string(name) +
                         "\"");
  }

  Check(SQLProcedureColumnsW(stmt.Get(), catalog.Pointer(), catalog.Length(), schema.Pointer(),
                             schema.Length(), procedure.Pointer(), procedure.Length(), nullptr, 0),
        stmt, codec_, "Describing a procedure");
  std::vector<ProcedureParameter> parameters;
  for (const Row& row : ReadResults(stmt, codec_, false).rows) {
    const std::int64_t column_type = IntegerOr(row.at(kColumnType - 1), SQL_PARAM_TYPE_UNKNOWN);
    if (column_type == SQL_RESULT_COL) continue;  // a column of a result set, not a parameter
    ProcedureParameter p;
    p.name = row.at(kColumnName - 1).AsString();
    p.direction = DirectionOf(column_type);
    p.data_type = static_cast<std::int16_t>(IntegerOr(row.at(kDataType - 1), 0));
    p.type = ColumnTypeOf(p.data_type);
    p.column_size = IntegerOr(row.at(kColumnSize - 1), 0);
    p.decimal_digits = static_cast<std::int16_t>(IntegerOr(row.at(kDecimalDigits - 1), 0));
    parameters.push_back(std::move(p));
  }
  // The partition is stable, so the other parameters keep the order in which the driver listed
  // them.
  std::stable_partition(parameters.begin(), parameters.end(), [](const ProcedureParameter& p) {
    return p.direction == ParamDirection::kReturnValue;
  });
  return parameters;
}

// Builds the call text, binds one slot per marker, executes, reads the results and only then
// collects the output values. Three index spaces meet here: parameters and values share the
// caller's order, slots follow the markers, and order[k] maps slot k back to the caller's index.
ProcedureCall OdbcSession::CallProcedure(std::string_view name,
                                         const std::vector<ProcedureParameter>& parameters,
                                         const std::vector<Variant>& values) {
  if (!info_.procedures) {
    throw EDatabaseError("The ODBC data source (" + info_.dbms_name + ") has no stored procedures");
  }
  if (values.size() != parameters.size()) {
    throw EDatabaseError("The procedure call has " + std::to_string(parameters.size()) +
                         " parameters, and " + std::to_string(values.size()) +
                         " values were given");
  }
  // Markers in call order: the return value's "?" comes before "call".
  std::vector<std::size_t> order(parameters.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With a return value at index 2 of three parameters, order goes from 0, 1, 2 to 2, 0, 1. The
  // caller's vectors are not rearranged, so the return value may stand anywhere in them.
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) {
    return parameters[i].direction == ParamDirection::kReturnValue;
  });
  const bool returns =
      !order.empty() && parameters[order.front()].direction == ParamDirection::kReturnValue;
  std::string text = returns ? "{? = call " : "{call ";
  text += name;
  text += "(";
  // The return value already has its marker before "call", so the list starts at k = 1 when there
  // is one. Three parameters including a return value give "{? = call name(?, ?)}"; no parameters
  // give "{call name()}".
  for (std::size_t k = returns ? 1 : 0; k < order.size(); ++k) {
    text += k > (returns ? 1u : 0u) ? ", ?" : "?";
  }
  text += ")}";

  std::vector<ParameterSlot> slots;
  slots.reserve(order.size());
  for (const std::size_t i : order) {
    switch (parameters[i].direction) {
      case ParamDirection::kOutput:
      case ParamDirection::kReturnValue:
        // The null pointer says that there is no input value; whatever the caller passed for this
        // parameter is ignored.
        slots.push_back(OutputSlot(parameters[i], nullptr, codec_));
        break;
      case ParamDirection::kInputOutput:
        slots.push_back(OutputSlot(parameters[i], &values[i], codec_));
        break;
      case ParamDirection::kInput:
      case ParamDirection::kUnknown:
        slots.push_back(InputSlot(values[i], codec_));
        break;
    }
  }
  OdbcStatement& statement = Prepared(text);
  // Declared after slots and so destroyed before them, on a throw as well as on return: the reset
  // runs while the bound buffers still exist. Keep this order of declarations.
  const StatementReset reset(statement.handle.Get());
  BindSlots(statement.handle, slots, codec_);
  const SQLRETURN rc = SQLExecute(statement.handle.Get());
  // SQL_NO_DATA is not a failure: a searched update or delete that touched no row returns it.
  // Check would throw on it, since SQL_SUCCEEDED does not cover it, so it is let through and
  // passed on to ReadResults.
  if (rc != SQL_NO_DATA) Check(rc, statement.handle, codec_, "Calling a procedure");

  ProcedureCall call;
  call.result = ReadResults(statement.handle, codec_, rc == SQL_NO_DATA);
  // Starts from the caller's values so that input parameters return what was passed; the loop then
  // overwrites only the slots that are not pure inputs, at the caller's index order[k].
  call.values = values;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (slots[k].io_type != SQL_PARAM_INPUT) call.values[order[k]] = ReadSlot(slots[k], codec_);
  }
  return call;
}

}  // namespace platform::drivers::odbc
