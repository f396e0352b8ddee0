/*
 * Turns a provider name into a component of the data module and passes the call on, handing the
 * result back as it comes. The lookup runs afresh for each forwarded call, so renaming a provider
 * or switching off its Exported takes effect at the next request. Nothing is remembered here
 * between calls; the position of a paged fetch lives in the provider.
 */
#include "platform/broker/provider/app_server.h"

#include "platform/broker/provider/dataset_provider.h"
#include "platform/data/db_errors.h"

namespace platform::broker {

using base::Variant;

TDataSetProvider& AppServer::ProviderByName(std::string_view name) const {
  // An unknown name, a component of another class and a provider that is not exported all end in
  // the same error. The dereference below relies on DatabaseError throwing.
  auto* provider = dynamic_cast<TDataSetProvider*>(data_module_.FindComponent(name));
  if (provider == nullptr || !provider->Exported()) {
    data::DatabaseError("Provider not exported: " + std::string(name));
  }
  return *provider;
}

Variant AppServer::AS_ApplyUpdates(const std::string& provider_name, const Variant& delta,
                                   int max_errors, int& error_count, Variant& owner_data) {
  // Cleared before the lookup, so a refused name leaves 0 and not a stale count.
  error_count = 0;
  return ProviderByName(provider_name).ApplyUpdates(delta, max_errors, error_count, owner_data);
}

Variant AppServer::AS_GetRecords(const std::string& provider_name, int count, int& recs_out,
                                 int options, const std::string& command_text, Variant& params,
                                 Variant& owner_data) {
  recs_out = 0;
  return ProviderByName(provider_name)
      .GetRecords(count, recs_out, options, command_text, params, owner_data);
}

Variant AppServer::AS_DataRequest(const std::string& provider_name, const Variant& data) {
  return ProviderByName(provider_name).DataRequest(data);
}

Variant AppServer::AS_GetProviderNames() {
  base::VariantArray names;
  for (int i = 0; i < data_module_.ComponentCount(); ++i) {
    auto* provider = dynamic_cast<TDataSetProvider*>(&data_module_.Components(i));
    // Applies the same two tests as ProviderByName, so a component that a call would refuse for
    // its class or its Exported flag is not listed.
    if (provider != nullptr && provider->Exported()) names.emplace_back(provider->Name());
  }
  return names;
}

Variant AppServer::AS_GetParams(const std::string& provider_name, Variant& owner_data) {
  return ProviderByName(provider_name).GetParams(owner_data);
}

Variant AppServer::AS_RowRequest(const std::string& provider_name, const Variant& row,
                                 int request_type, Variant& owner_data) {
  return ProviderByName(provider_name).RowRequest(row, request_type, owner_data);
}

void AppServer::AS_Execute(const std::string& provider_name, const std::string& command_text,
                           Variant& params, Variant& owner_data) {
  ProviderByName(provider_name).Execute(command_text, params, owner_data);
}

}  // namespace platform::broker
