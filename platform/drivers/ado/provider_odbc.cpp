// The ODBC provider: an ODBC session on the data source the rest of the connection string
// names. ":NAME" markers become the "?" markers ODBC binds by position.
#include "platform/base/text.h"
#include "platform/data/sql_param_scanner.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/ado/provider.h"
#include "platform/drivers/odbc/odbc.h"
#include "platform/drivers/odbc/odbc_error.h"

namespace platform::drivers::ado_provider {
namespace {

// ODBC diagnostics become EADOError here and nowhere else; all records are kept.
template <typename F>
auto Translated(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const odbc::OdbcError& e) {
    std::vector<TADOError> errors;
    for (const auto& d : e.Diagnostics()) errors.push_back({d.message, d.sqlstate, d.native_error});
    throw EADOError(e.Message(), std::move(errors));
  }
}

ValueKind KindOf(odbc::ColumnType type) {
  switch (type) {
    case odbc::ColumnType::kBoolean:
      return ValueKind::kBoolean;
    case odbc::ColumnType::kInteger:
      return ValueKind::kInteger;
    case odbc::ColumnType::kFloat:
      return ValueKind::kFloat;
    case odbc::ColumnType::kDateTime:
      return ValueKind::kDateTime;
    case odbc::ColumnType::kBytes:
      return ValueKind::kBytes;
    case odbc::ColumnType::kText:
    case odbc::ColumnType::kUnknown:
      break;
  }
  return ValueKind::kText;
}

data::TFieldType FieldTypeOf(odbc::ColumnType type) {
  switch (type) {
    case odbc::ColumnType::kBoolean:
      return data::ftBoolean;
    case odbc::ColumnType::kInteger:
      return data::ftInteger;
    case odbc::ColumnType::kFloat:
      return data::ftFloat;
    case odbc::ColumnType::kDateTime:
      return data::ftDateTime;
    case odbc::ColumnType::kBytes:
      return data::ftBlob;
    case odbc::ColumnType::kText:
    case odbc::ColumnType::kUnknown:
      break;
  }
  return data::ftString;
}

TParameterDirection DirectionOf(odbc::ParamDirection direction) {
  switch (direction) {
    case odbc::ParamDirection::kInput:
      return pdInput;
    case odbc::ParamDirection::kOutput:
      return pdOutput;
    case odbc::ParamDirection::kInputOutput:
      return pdInputOutput;
    case odbc::ParamDirection::kReturnValue:
      return pdReturnValue;
    case odbc::ParamDirection::kUnknown:
      break;
  }
  return pdUnknown;
}

class OdbcProvider final : public Provider {
 public:
  explicit OdbcProvider(std::unique_ptr<odbc::Session> session) : session_(std::move(session)) {}

  Rows Execute(std::string_view text, const std::vector<base::Variant>& values) override {
    const std::string marked = data::ReplaceParamMarkers(text, data::FindParamMarkers(text));
    odbc::Result result = Translated([&] { return session_->Execute(marked, values); });
    Rows rows;
    for (const auto& c : result.columns) rows.columns.push_back({c.name, KindOf(c.type)});
    rows.rows = std::move(result.rows);
    rows.rows_affected = result.rows_affected;
    return rows;
  }

  void Begin() override {
    Translated([&] { session_->Begin(); });
  }
  void Commit() override {
    Translated([&] { session_->Commit(); });
  }
  void Rollback() override {
    Translated([&] { session_->Rollback(); });
  }

  std::vector<DescribedParameter> Describe(std::string_view procedure) override {
    std::vector<DescribedParameter> out;
    for (const auto& p : Translated([&] { return session_->DescribeProcedure(procedure); })) {
      out.push_back({p.name, DirectionOf(p.direction), FieldTypeOf(p.type)});
    }
    return out;
  }

  // The call needs the server's own description of each parameter, so it is read again;
  // the caller's arguments are matched to it by name.
  std::vector<base::Variant> Call(std::string_view procedure,
                                  const std::vector<CallArgument>& arguments) override {
    const std::vector<odbc::ProcedureParameter> described =
        Translated([&] { return session_->DescribeProcedure(procedure); });
    std::vector<base::Variant> values;
    for (const auto& d : described) {
      base::Variant value = base::Variant::Null();
      for (const auto& a : arguments) {
        if (base::SameText(a.name, d.name) && !a.value.IsClear()) value = a.value;
      }
      values.push_back(std::move(value));
    }
    const odbc::ProcedureCall call =
        Translated([&] { return session_->CallProcedure(procedure, described, values); });
    std::vector<base::Variant> out;
    for (const auto& a : arguments) {
      base::Variant value = a.value;
      for (std::size_t k = 0; k < described.size(); ++k) {
        if (base::SameText(a.name, described[k].name)) value = call.values[k];
      }
      out.push_back(std::move(value));
    }
    return out;
  }

 private:
  std::unique_ptr<odbc::Session> session_;
};

}  // namespace

std::unique_ptr<Provider> OpenOdbcProvider(std::string odbc_connection_string) {
  return std::make_unique<OdbcProvider>(
      Translated([&] { return odbc::OpenSession(odbc_connection_string); }));
}

}  // namespace platform::drivers::ado_provider
