/*
 * Runs ADO statements and stored procedure calls as datasets that read every row at opening and
 * then serve them from memory. Opening goes from InternalOpen through the virtual Fetch to the
 * connection; the result lands in rows_, and Reorder builds order_, the index through which rows
 * are read. SetIndexFieldNames can therefore re-sort an open dataset without another round trip.
 * The dataset and its internal command must point at the same connection, so both pointers change
 * together.
 */
#include "platform/drivers/ado/ado_dataset.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/drivers/ado/ado_connection.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/ado/provider.h"

namespace platform::drivers {
namespace {

data::TFieldType FieldTypeOf(ado_provider::ValueKind kind, bool enable_bcd) {
  switch (kind) {
    case ado_provider::ValueKind::kInteger:
      return data::ftInteger;
    case ado_provider::ValueKind::kFloat:
      // enable_bcd_ is read only while InternalOpen builds the field definitions, so changing
      // EnableBCD on an open dataset shows at the next open.
      return enable_bcd ? data::ftBCD : data::ftFloat;
    case ado_provider::ValueKind::kBoolean:
      return data::ftBoolean;
    case ado_provider::ValueKind::kDateTime:
      return data::ftDateTime;
    case ado_provider::ValueKind::kBytes:
      return data::ftBlob;
    case ado_provider::ValueKind::kText:
      break;
  }
  return data::ftString;
}

// Orders two values of one column: nulls first, numbers and dates by value, texts by bytes.
int Compare(const base::Variant& a, const base::Variant& b) {
  // A null against a value gives 0 - 1 = -1, the reverse gives 1, and two nulls give 0 and count
  // as equal.
  if (a.IsClear() || b.IsClear()) return static_cast<int>(!a.IsClear()) - !b.IsClear();
  // One text operand is enough to compare both as text, so "10" sorts before "9" here.
  if (a.Kind() == base::VariantKind::kText || b.Kind() == base::VariantKind::kText) {
    return a.AsString().compare(b.AsString());
  }
  const double x = a.AsFloat();
  const double y = b.AsFloat();
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

// ---- TCustomADODataSet ------------------------------------------------------------------

const component::TClassInfo& TCustomADODataSet::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TCustomADODataSet, data::TDataSet>(
          "TCustomADODataSet", [](component::ClassBuilder<TCustomADODataSet>& c) {
            c.Boolean("EnableBCD", &TCustomADODataSet::EnableBCD, &TCustomADODataSet::SetEnableBCD);
            c.String("IndexFieldNames", &TCustomADODataSet::IndexFieldNames,
                     &TCustomADODataSet::SetIndexFieldNames);
            c.Boolean("ParamCheck", &TCustomADODataSet::ParamCheck,
                      &TCustomADODataSet::SetParamCheck);
          });
  return info;
}

TCustomADODataSet::TCustomADODataSet() { command_.dataset_ = this; }

TCustomADODataSet::~TCustomADODataSet() {
  // Detaching here keeps the connection from holding on to a destroyed dataset.
  if (connection_ != nullptr) connection_->Detach(*this);
}

void TCustomADODataSet::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  // The old connection must be told before connection_ is overwritten, as the pointer is the only
  // way to reach it.
  if (connection_ != nullptr) connection_->Detach(*this);
  connection_ = connection;
  command_.SetConnection(connection);
  if (connection_ != nullptr) connection_->Attach(*this);
}

// Drops both pointers without calling Detach, so the connection is not called back. From here on
// CheckedConnection throws until a new connection is set.
void TCustomADODataSet::ForgetConnection() {
  connection_ = nullptr;
  command_.connection_ = nullptr;
}

TADOConnection& TCustomADODataSet::CheckedConnection() const {
  if (connection_ == nullptr) throw EADOError("Missing Connection or ConnectionString");
  return *connection_;
}

void TCustomADODataSet::SetIndexFieldNames(std::string value) {
  index_field_names_ = std::move(value);
  // On a closed dataset the names are only stored; an unknown field name is then reported by
  // Reorder at the next open.
  if (rows_ != nullptr) {
    Reorder();
    ReloadRows();
  }
}

std::vector<base::Variant> TCustomADODataSet::ParameterValues() const {
  std::vector<base::Variant> values = Parameters().Values();
  const data::TDataSet* master = data_source_ != nullptr ? data_source_->DataSet() : nullptr;
  if (master == nullptr || !master->Active()) return values;
  const TParameters& parameters = Parameters();
  for (int i = 0; i < parameters.Count(); ++i) {
    // Tests for never assigned, not for IsNull: a parameter set to null with Clear() passes null
    // and does not take the master's value.
    if (!parameters[i].Value().IsEmpty()) continue;
    if (const data::TField* field = master->FindField(parameters[i].Name())) {
      // Values() yields one entry per parameter in list order, so index i means the same parameter
      // in both. When the master has no such field, the entry stays null.
      values[static_cast<std::size_t>(i)] = field->Value();
    }
  }
  return values;
}

void TCustomADODataSet::InternalOpen() {
  // Fetch fills a local first: if the provider throws, FieldDefs and rows_ are still untouched.
  auto rows = std::make_unique<ado_provider::Rows>(Fetch());
  FieldDefs().Clear();
  for (const auto& c : rows->columns) FieldDefs().Add(c.name, FieldTypeOf(c.kind, enable_bcd_));
  // Must come before Reorder, which reads the rows and column names through rows_.
  rows_ = std::move(rows);
  Reorder();
}

void TCustomADODataSet::InternalClose() {
  rows_.reset();
  // InternalRowCount is the size of order_, so clearing it brings the row count to 0 along with
  // the rows.
  order_.clear();
}

void TCustomADODataSet::InternalReadRow(int row, data::TRecordBuffer& record) const {
  // row is a position in index order, not in the provider's order: with order_ {2, 0, 1}, row 0
  // reads the provider's third row.
  const auto& values = rows_->rows[order_[static_cast<std::size_t>(row)]];
  for (std::size_t k = 0; k < values.size() && k < record.size(); ++k) record[k] = values[k];
}

void TCustomADODataSet::Reorder() {
  // Starts from the provider's own order, which stays in force when no index names are given.
  order_.resize(rows_->rows.size());
  for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
  std::vector<std::size_t> columns;
  std::string_view names = index_field_names_;
  while (!names.empty()) {
    // Without a further ';' find returns npos, and min turns that into the rest of the text. For
    // "A;B" the first pass takes "A" and removes two characters; the second takes "B" and removes
    // one, which ends the loop.
    const std::size_t end = std::min(names.find(';'), names.size());
    const std::string name = base::Trim(names.substr(0, end));
    names.remove_prefix(std::min(end + 1, names.size()));
    // Skips blank entries, so "A;;B" and "A;" are accepted.
    if (name.empty()) continue;
    std::size_t k = 0;
    while (k < rows_->columns.size() && !base::SameText(rows_->columns[k].name, name)) ++k;
    if (k == rows_->columns.size()) {
      throw EADOError("Field '" + name + "' not found");
    }
    columns.push_back(k);
  }
  if (columns.empty()) return;
  const auto& rows = rows_->rows;
  // Sorts row numbers, not rows. Being stable, it leaves rows with equal keys in the provider's
  // order: column values 2, null, 1 give order_ {1, 2, 0}.
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t c : columns) {
      const int order = Compare(rows[a][c], rows[b][c]);
      if (order != 0) return order < 0;
    }
    return false;
  });
}

// ---- TADOQuery ---------------------------------------------------------------------------

const component::TClassInfo& TADOQuery::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TADOQuery, TCustomADODataSet>(
      "TADOQuery", [](component::ClassBuilder<TADOQuery>&) {});
  return info;
}

TADOQuery::TADOQuery() {
  // A new statement closes the rows of the old one.
  sql_.SetOnChange(component::TNotifyEvent([this](component::TObject*) {
    // Closes first, so rows of the old statement are never open beside the new command text.
    if (Active()) Close();
    Command().SetCommandText(sql_.Text());
  }));
}

ado_provider::Rows TADOQuery::Fetch() {
  TADOCommand& command = Command();
  // Hands over both the text as written and the provider's form of it, with the values in
  // parameter order, master fields filled in.
  return CheckedConnection().Run(&command, this, command.CommandText(),
                                 command.ProviderCommandText(), ParameterValues());
}

// Goes straight to the command and not through Fetch, so no rows are stored in the dataset.
int TADOQuery::ExecSQL() { return Command().Execute(); }

// ---- TADOStoredProc ----------------------------------------------------------------------

const component::TClassInfo& TADOStoredProc::StaticClassInfo() {
  static const component::TClassInfo info =
      component::DefineClass<TADOStoredProc, TCustomADODataSet>(
          "TADOStoredProc", [](component::ClassBuilder<TADOStoredProc>& c) {
            c.String("ProcedureName", &TADOStoredProc::ProcedureName,
                     &TADOStoredProc::SetProcedureName);
          });
  return info;
}

TADOStoredProc::TADOStoredProc() {
  // A procedure name holds no markers: the parameters come from the server.
  SetParamCheck(false);
  // The refresher uses the connection current when Refresh is called, not the one at construction.
  Parameters().SetRefresher([this](TParameters& parameters) {
    const std::string& name = ProcedureName();
    TADOConnection& connection = CheckedConnection();
    // Describe runs before Clear, so a failure leaves the existing parameters and their values
    // alone. On success the new list starts without values.
    const std::vector<ado_provider::DescribedParameter> described =
        connection.Session().Describe(name);
    parameters.Clear();
    for (const auto& d : described) parameters.CreateParameter(d.name, d.data_type, d.direction);
  });
}

void TADOStoredProc::SetProcedureName(std::string name) {
  Command().SetCommandText(std::move(name));
}

// Shared by ExecProc and Fetch, so opening the dataset also executes the procedure and updates its
// output parameters.
ado_provider::Rows TADOStoredProc::Call() {
  TADOConnection& connection = CheckedConnection();
  ado_provider::Provider& session = connection.Session();
  TADOCommand& command = Command();
  std::vector<ado_provider::CallArgument> arguments;
  TParameters& parameters = Parameters();
  for (int i = 0; i < parameters.Count(); ++i) {
    // Output parameters are passed too, which keeps argument, parameter and result positions
    // aligned.
    arguments.push_back({parameters[i].Name(), parameters[i].Direction(), parameters[i].Value()});
  }
  return connection.Notified(&command, this, ProcedureName(), [&](const std::string& name) {
    // Uses the name that Notified passes in rather than ProcedureName(). If the call throws, no
    // parameter has been changed yet.
    const std::vector<base::Variant> values = session.Call(name, arguments);
    for (int i = 0; i < parameters.Count(); ++i) {
      const TParameterDirection d = parameters[i].Direction();
      // Input parameters keep the value the caller gave them; only these three directions are
      // written back, each from the result at its own index.
      if (d == pdOutput || d == pdInputOutput || d == pdReturnValue) {
        parameters[i].SetValue(values[static_cast<std::size_t>(i)]);
      }
    }
    return ado_provider::Rows{};
  });
}

void TADOStoredProc::ExecProc() { Call(); }

ado_provider::Rows TADOStoredProc::Fetch() { return Call(); }

}  // namespace platform::drivers
