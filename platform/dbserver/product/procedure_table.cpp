/*
 * Keeps procedure definitions in a mutex-guarded map keyed by upper-case name. Callers get shared
 * pointers to constant definitions, so a session still running a procedure keeps its definition
 * alive when Register replaces it.
 */
#include "platform/dbserver/product/procedure_table.h"

#include "platform/base/text.h"

namespace platform::dbserver {

void ProcedureTable::Register(ProcedureDefinition definition) {
  // Taken before the move below empties the name.
  const std::string key = base::UpperCase(definition.name);
  auto shared = std::make_shared<const ProcedureDefinition>(std::move(definition));
  std::lock_guard lock(mutex_);
  procedures_[key] = std::move(shared);
}

std::shared_ptr<const ProcedureDefinition> ProcedureTable::Find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const auto found = procedures_.find(base::UpperCase(name));
  return found == procedures_.end() ? nullptr : found->second;
}

// Created on first call, which C++ guarantees to happen once even between threads.
ProcedureTable& StandardProcedures() {
  static ProcedureTable table;
  return table;
}

std::vector<ProcedureParameter> CounterProcedureParameters() {
  return {{"P_CONTADOR", ColumnType::kText, ParameterDirection::kInput},
          {"P_SEQUENCIAL", ColumnType::kText, ParameterDirection::kOutput},
          {"P_QTDE", ColumnType::kFloat, ParameterDirection::kInput}};
}

}  // namespace platform::dbserver
