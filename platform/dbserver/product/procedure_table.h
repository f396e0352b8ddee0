// The stored procedures a stand-in offers: each a name, a parameter list that clients can
// describe, and a body in C++ that runs on the session's engine. The counter procedures
// NOVO_CODIGO and NOVO_CODIGO_ALFA are registered here by the module that keeps the
// counters, with CounterProcedureParameters().
//
// Parameter names are given without SQL Server's "@"; a SQL Server session describes them
// with it, as that product does. Procedure names compare without regard to case.
//
// Thread-safe: register at any time; a session looks a procedure up when it is called.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

enum class ParameterDirection : std::uint8_t { kInput, kOutput, kInputOutput };

struct ProcedureParameter {
  std::string name;
  ColumnType type = ColumnType::kText;  // kText, kFloat, kInteger or kDateTime
  ParameterDirection direction = ParameterDirection::kInput;
};

// What a body sees of one call. Belongs to the calling thread, for the call's length.
class ProcedureCall {
 public:
  virtual ~ProcedureCall() = default;
  virtual Product CallingProduct() const = 0;
  virtual EngineKind Engine() const = 0;
  // The value of an input (or input-output) parameter, by name without "@"; null when
  // the caller gave null or an empty text where the product takes that for null.
  // THROWS base::EListError for a name that is not an input of the procedure.
  virtual const base::Variant& Input(std::string_view name) const = 0;
  // Sets an output (or input-output) parameter. THROWS base::EListError as Input.
  virtual void SetOutput(std::string_view name, base::Variant value) = 0;
  // Runs one statement of the engine's own text, with values for $1..$n (engine.h).
  // THROWS as Session::Execute; the call reports a refusal as the product's error.
  virtual Result Execute(std::string_view engine_sql,
                         const std::vector<base::Variant>& values = {}) = 0;
};

// The body runs inside a transaction: the caller's, or one of its own that commits when
// the body returns and rolls back when it throws. Inside the caller's transaction, a body
// that fails after writing leaves what it wrote: the engines offer no savepoint below the
// statement, so a body that must be all-or-nothing there writes with one statement.
using ProcedureBody = std::function<void(ProcedureCall&)>;

struct ProcedureDefinition {
  std::string name;                            // without owner
  std::vector<ProcedureParameter> parameters;  // in the order a describe lists them
  ProcedureBody body;
};

class ProcedureTable {
 public:
  // Adds the procedure, or replaces the one of that name.
  void Register(ProcedureDefinition definition);
  // Null when there is none of that name.
  std::shared_ptr<const ProcedureDefinition> Find(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ProcedureDefinition>> procedures_;  // upper case
};

// The table sessions use unless they are given another.
ProcedureTable& StandardProcedures();

inline constexpr const char* kNovoCodigo = "NOVO_CODIGO";
inline constexpr const char* kNovoCodigoAlfa = "NOVO_CODIGO_ALFA";

// The parameters of both counter procedures: P_CONTADOR (text, input: the counter's name),
// P_SEQUENCIAL (text, output: its new value), P_QTDE (number, input: how many to draw).
std::vector<ProcedureParameter> CounterProcedureParameters();

}  // namespace platform::dbserver
