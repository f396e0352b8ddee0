// Inside the ADO kind: the provider a connection string names, behind one interface. A
// provider runs statements whose parameters are "?" markers bound by position, whatever
// the data source underneath takes. Nothing outside drivers/ado/ includes this header.
//
// CALL PROTOCOL
//
//  1. Open. OpenProvider(connection_string) reads "Provider=" and opens the session:
//     the Oracle or SQL Server stand-in (provider_product.cpp) or ODBC
//     (provider_odbc.cpp). The provider owns the session; destroying it closes the
//     session and rolls back an open transaction.
//  2. Statements. Execute(text, values): text as written, with ":NAME" markers; values[k]
//     goes to the (k + 1)-th marker, so a name used twice takes two values, as it does
//     once the markers are "?" (ado_parameters.h). Each provider hands the markers on in
//     the form its session takes: "?" to ODBC, a name per position to the stand-ins.
//     All rows are read before it returns.
//  3. Transactions: one level, Begin ... Commit or Rollback.
//  4. Procedures. Describe(name) lists the parameters as the server names them ("@" in
//     front on SQL Server); Call(name, parameters) passes the inputs and returns the value
//     of every parameter afterwards, in the order given (outputs as the procedure set
//     them, inputs as passed).
//
// ERRORS. Every failure leaves as base::EDatabaseError (or a class derived from it),
// whose message is the provider's and never holds the password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/data/db_types.h"
#include "platform/drivers/ado/ado_parameters.h"

namespace platform::drivers::ado_provider {

// How a column's values are kept; the dataset chooses the field type from it.
enum class ValueKind : std::uint8_t { kText, kInteger, kFloat, kBoolean, kDateTime, kBytes };

struct Column {
  std::string name;
  ValueKind kind = ValueKind::kText;
};

struct Rows {
  std::vector<Column> columns;  // empty for statements without rows
  std::vector<std::vector<base::Variant>> rows;
  std::int64_t rows_affected = 0;
};

struct DescribedParameter {
  std::string name;
  TParameterDirection direction = pdInput;
  data::TFieldType data_type = data::ftUnknown;
};

struct CallArgument {
  std::string name;
  TParameterDirection direction = pdInput;
  base::Variant value;
};

class Provider {
 public:
  virtual ~Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  virtual Rows Execute(std::string_view text, const std::vector<base::Variant>& values) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual std::vector<DescribedParameter> Describe(std::string_view procedure) = 0;
  virtual std::vector<base::Variant> Call(std::string_view procedure,
                                          const std::vector<CallArgument>& arguments) = 0;

 protected:
  Provider() = default;
};

// THROWS EADOError for a malformed string or an unknown provider (message without the
// password); whatever the provider raises when it cannot connect.
std::unique_ptr<Provider> OpenProvider(std::string_view connection_string);

// Made by the provider files, chosen by OpenProvider (provider.cpp).
std::unique_ptr<Provider> OpenProductProvider(bool oracle, std::string locator, std::string user,
                                              std::string password);
std::unique_ptr<Provider> OpenOdbcProvider(std::string odbc_connection_string);

}  // namespace platform::drivers::ado_provider
