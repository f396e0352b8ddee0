// IAppServer: the data broker's interface of a data module, through which clients reach
// its providers by name (the type information is platform/com/app_server_info.h), and
// AppServer, the implementation a data module aggregates to offer it.
//
// AppServer serves the TDataSetProvider components that the data module owns directly and
// that are Exported, found by their component names ignoring case. Each operation hands
// its arguments to the provider's operation of the same name (dataset_provider.h); strings
// are the server's single-byte text, converted by the host at the edge. Failures are
// exceptions, which the host turns into the call's error status.
//
// AppServer keeps a reference to the data module, which owns it: it lives no longer than
// the module. One thread at a time, like the module.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/variant.h"
#include "platform/component/component.h"

namespace platform::broker {

class TDataSetProvider;

class IAppServer {
 public:
  virtual ~IAppServer() = default;

  // The error result of applying delta through the provider (error_result.h).
  virtual base::Variant AS_ApplyUpdates(const std::string& provider_name,
                                        const base::Variant& delta, int max_errors,
                                        int& error_count, base::Variant& owner_data) = 0;
  // A packet of up to count rows (-1: all) of the provider's dataset.
  virtual base::Variant AS_GetRecords(const std::string& provider_name, int count,
                                      int& recs_out, int options,
                                      const std::string& command_text, base::Variant& params,
                                      base::Variant& owner_data) = 0;
  virtual base::Variant AS_DataRequest(const std::string& provider_name,
                                       const base::Variant& data) = 0;
  // An array of the exported providers' names, in the data module's order.
  virtual base::Variant AS_GetProviderNames() = 0;
  virtual base::Variant AS_GetParams(const std::string& provider_name,
                                     base::Variant& owner_data) = 0;
  virtual base::Variant AS_RowRequest(const std::string& provider_name, const base::Variant& row,
                                      int request_type, base::Variant& owner_data) = 0;
  virtual void AS_Execute(const std::string& provider_name, const std::string& command_text,
                          base::Variant& params, base::Variant& owner_data) = 0;
};

class AppServer final : public IAppServer {
 public:
  explicit AppServer(component::TComponent& data_module) : data_module_(data_module) {}

  // Every operation THROWS EDatabaseError "Provider not exported: NAME" for a name that
  // is no exported provider of the module, and what the provider throws.
  base::Variant AS_ApplyUpdates(const std::string& provider_name, const base::Variant& delta,
                                int max_errors, int& error_count,
                                base::Variant& owner_data) override;
  base::Variant AS_GetRecords(const std::string& provider_name, int count, int& recs_out,
                              int options, const std::string& command_text,
                              base::Variant& params, base::Variant& owner_data) override;
  base::Variant AS_DataRequest(const std::string& provider_name,
                               const base::Variant& data) override;
  base::Variant AS_GetProviderNames() override;
  base::Variant AS_GetParams(const std::string& provider_name, base::Variant& owner_data) override;
  base::Variant AS_RowRequest(const std::string& provider_name, const base::Variant& row,
                              int request_type, base::Variant& owner_data) override;
  void AS_Execute(const std::string& provider_name, const std::string& command_text,
                  base::Variant& params, base::Variant& owner_data) override;

  // The exported provider of that name. THROWS as the operations do.
  TDataSetProvider& ProviderByName(std::string_view name) const;

 private:
  component::TComponent& data_module_;
};

}  // namespace platform::broker
