// TdtmVeiculoTeste: a data module with the vehicle list of the grid server as the server
// object declares it, read from its description (dtmVeiculoTeste.txt): the connection
// adcVeiculoTeste, the query xqryVeiculo with its six parameters and twenty persistent
// fields, the statement storage xssVeiculo with the Oracle and the SQL Server text, and the
// provider dspVeiculo on xqryVeiculo.Query. The query's own stored statement wraps the
// Oracle text in an outer select, so that running it at all would show that the storage
// did not install its text.
//
// Its BeforeConnect handler takes the connect string of the calling thread's connection id
// from the settings, as the server's modules do; the caller binds the thread to an id and
// re-derives the server type (SelectConnection) the way the hosting layer does before a
// call.
//
// Owns its components (destroyed in reverse creation order: the connection, first read,
// goes last). One thread at a time. REQUIRES: the process settings are loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/variant.h"
#include "platform/broker/provider/dataset_provider.h"
#include "platform/component/data_module.h"
#include "xdb/XDb.h"
#include "xdb/XSqlStorage.h"

namespace xdb::testing {

// The parameter values of one vehicle-list call.
struct VeiculoCall {
  std::string carriers;            // P_NRINSJURTRAN
  platform::base::TDateTime date;  // P_DTHRENTGRADE
  std::string filial;              // P_CDFILIAL
  std::string pedido;              // P_NRPEDIDO
  std::string item;                // P_NRITEMPED
  std::string grade;               // P_NRGRADEDISTR
};

class TdtmVeiculoTeste : public platform::component::TDataModule {
 public:
  static const platform::component::TClassInfo& StaticClassInfo();
  const platform::component::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // A new module read from dtmVeiculoTeste.txt, in the server type of the calling thread's
  // connection id. THROWS what reading the description throws.
  static std::unique_ptr<TdtmVeiculoTeste> Create();

  ~TdtmVeiculoTeste() override;

  // Binds the calling thread to the id (replacing an earlier binding of this module) and
  // prepares the module for a call as the hosting layer does: the connection re-derives its
  // server type, is closed, every storage installs its dialect's text, and the connection
  // connects. THROWS what switching, installing and connecting throw.
  void SelectConnection(std::string_view connection_id);
  // Removes the binding SelectConnection made; nothing without one.
  void ReleaseConnection() noexcept;

  // The vehicle list as the grid server's operation builds it: closes xqryVeiculo, binds
  // the parameters by name and returns the data packet of dspVeiculo.
  // THROWS the driver's and the provider's errors unchanged.
  platform::base::Variant GetVeiculo(const VeiculoCall& call);
  // Closes xqryVeiculo and binds the parameters by name.
  void BindVeiculo(const VeiculoCall& call);

  // The components, in the order of the description.
  TXConnection* adcVeiculoTeste = nullptr;
  TXQuery* xqryVeiculo = nullptr;
  TXStringField* xqryVeiculoCDVIATURA = nullptr;
  TXFloatField* xqryVeiculoQTCAPACIVIAT = nullptr;
  TXFloatField* xqryVeiculoVRVOLUMEVIAT = nullptr;
  TXStringField* xqryVeiculoIDTPIJURTRAN = nullptr;
  TXStringField* xqryVeiculoNRINSJURTRAN = nullptr;
  TXStringField* xqryVeiculoDSTIPOVEIC = nullptr;
  TXStringField* xqryVeiculoIDRETGRADEDISTR = nullptr;
  TXFloatField* xqryVeiculoVRPESOUTIL = nullptr;
  TXFloatField* xqryVeiculoVRVOLUMEUTIL = nullptr;
  TXFloatField* xqryVeiculoQTTRANSPITGR = nullptr;
  TXStringField* xqryVeiculoCDOPERLANCGRAD = nullptr;
  TXStringField* xqryVeiculoNRGRADEDISTR = nullptr;
  TXStringField* xqryVeiculoCDFILIAL = nullptr;
  TXStringField* xqryVeiculoNRPEDIDO = nullptr;
  TXStringField* xqryVeiculoNRITEMPED = nullptr;
  TXDateTimeField* xqryVeiculoDTHRENTGRADE = nullptr;
  TXStringField* xqryVeiculoCDROTATRANS = nullptr;
  TXStringField* xqryVeiculoCDPRODUTO = nullptr;
  TXFloatField* xqryVeiculoVRPESTRANSPITGR = nullptr;
  TXFloatField* xqryVeiculoVRVOLTRANSPITGR = nullptr;
  TXSqlStorage* xssVeiculo = nullptr;
  platform::broker::TDataSetProvider* dspVeiculo = nullptr;

 private:
  void adcVeiculoTesteBeforeConnect(platform::component::TObject* sender);

  bool bound_ = false;  // the thread carries a binding of SelectConnection
};

}  // namespace xdb::testing
