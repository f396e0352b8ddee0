// The stand-in providers: a ProductSession of the Oracle or SQL Server stand-in. Its
// statements take named parameters, so each marker gets a name of its own position
// (":P1", ":P2", ...) and a name used twice can take two values, as through ODBC.
#include <map>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/data/sql_param_scanner.h"
#include "platform/dbserver/product/product_session.h"
#include "platform/drivers/ado/ado_error.h"
#include "platform/drivers/ado/provider.h"

namespace platform::drivers::ado_provider {
namespace {

// The stand-in's native errors become EADOError here and nowhere else.
template <typename F>
auto Translated(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const base::ENativeDatabaseError& e) {
    throw EADOError(e.Message(), {TADOError{e.Message(), {}, e.ErrorCode()}});
  }
}

ValueKind KindOf(dbserver::ColumnType type) {
  switch (type) {
    case dbserver::ColumnType::kInteger:
      return ValueKind::kInteger;
    case dbserver::ColumnType::kFloat:
      return ValueKind::kFloat;
    case dbserver::ColumnType::kDateTime:
      return ValueKind::kDateTime;
    case dbserver::ColumnType::kBytes:
      return ValueKind::kBytes;
    case dbserver::ColumnType::kText:
    case dbserver::ColumnType::kUnknown:
      break;
  }
  return ValueKind::kText;
}

data::TFieldType FieldTypeOf(dbserver::ColumnType type) {
  switch (type) {
    case dbserver::ColumnType::kInteger:
      return data::ftInteger;
    case dbserver::ColumnType::kFloat:
      return data::ftFloat;
    case dbserver::ColumnType::kDateTime:
      return data::ftDateTime;
    case dbserver::ColumnType::kBytes:
      return data::ftBlob;
    case dbserver::ColumnType::kText:
    case dbserver::ColumnType::kUnknown:
      break;
  }
  return data::ftString;
}

TParameterDirection DirectionOf(dbserver::ParameterDirection direction) {
  switch (direction) {
    case dbserver::ParameterDirection::kOutput:
      return pdOutput;
    case dbserver::ParameterDirection::kInputOutput:
      return pdInputOutput;
    case dbserver::ParameterDirection::kInput:
      break;
  }
  return pdInput;
}

// SQL Server describes its parameters with "@" and returns them with or without it.
std::string_view WithoutAt(std::string_view name) {
  return name.starts_with('@') ? name.substr(1) : name;
}

class ProductProvider final : public Provider {
 public:
  explicit ProductProvider(std::unique_ptr<dbserver::ProductSession> session)
      : session_(std::move(session)) {}

  Rows Execute(std::string_view text, const std::vector<base::Variant>& values) override {
    std::vector<data::SqlParamMarker> markers = data::FindParamMarkers(text);
    if (markers.size() != values.size()) {
      throw EADOError("The statement has " + std::to_string(markers.size()) +
                      " parameter markers and " + std::to_string(values.size()) + " values");
    }
    std::string positional(text);
    dbserver::NamedValues named;
    // From the last marker back, so that the offsets of the earlier ones still hold.
    for (std::size_t k = markers.size(); k-- > 0;) {
      const std::string name = "P" + std::to_string(k + 1);
      positional = data::ReplaceParamMarkers(positional, {markers[k]}, ":" + name);
      named.push_back({name, values[k]});
    }
    dbserver::Result result = Translated([&] { return session_->Execute(positional, named); });
    Rows rows;
    for (const auto& c : result.columns) rows.columns.push_back({c.name, KindOf(c.type)});
    rows.rows = std::move(result.rows);
    rows.rows_affected = result.rows_affected;
    return rows;
  }

  void Begin() override {
    Translated([&] { session_->StartTransaction(); });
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

  std::vector<base::Variant> Call(std::string_view procedure,
                                  const std::vector<CallArgument>& arguments) override {
    dbserver::NamedValues inputs;
    for (const auto& a : arguments) {
      if (a.direction == pdInput || a.direction == pdInputOutput) {
        inputs.push_back({a.name, a.value.IsClear() ? base::Variant::Null() : a.value});
      }
    }
    const dbserver::NamedValues outputs =
        Translated([&] { return session_->CallProcedure(procedure, inputs); });
    std::vector<base::Variant> values;
    for (const auto& a : arguments) {
      base::Variant value = a.value;
      for (const auto& o : outputs) {
        if (base::SameText(WithoutAt(o.name), WithoutAt(a.name))) value = o.value;
      }
      values.push_back(std::move(value));
    }
    return values;
  }

 private:
  std::unique_ptr<dbserver::ProductSession> session_;
};

}  // namespace

std::unique_ptr<Provider> OpenProductProvider(bool oracle, std::string locator, std::string user,
                                              std::string password) {
  dbserver::ConnectOptions options;
  options.product = oracle ? dbserver::Product::kOracle : dbserver::Product::kMsSql;
  options.locator = std::move(locator);
  options.user = std::move(user);
  options.password = std::move(password);
  return std::make_unique<ProductProvider>(Translated([&] { return ConnectProduct(options); }));
}

}  // namespace platform::drivers::ado_provider
