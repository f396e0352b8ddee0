/*
 * Builds a data module from a text description and reads its vehicle query through a provider, on
 * whichever connection id the caller selects. Selecting binds the id to the calling thread,
 * switches the connection to that id's server type and connects; the BeforeConnect handler then
 * looks up the connect string of the thread's id. SelectConnection() therefore comes before
 * GetVeiculo(), and the binding lasts until the next selection, a release or the destructor.
 */
#include "tests/xdb/module/dtm_veiculo_teste.h"

#include "platform/component/class_builder.h"
#include "settings/Srv_Registro.h"

namespace xdb::testing {

using platform::component::ClassBuilder;
using platform::component::DefineClass;
using platform::component::TDataModule;

// Field() names must equal the object names in the description for the pointers to be filled.
// Method() publishes the handler under its name, which lets the description attach it to an event.
const platform::component::TClassInfo& TdtmVeiculoTeste::StaticClassInfo() {
  using M = TdtmVeiculoTeste;
  static const platform::component::TClassInfo info =
      DefineClass<M, TDataModule>("TdtmVeiculoTeste", [](ClassBuilder<M>& c) {
        c.Field("adcVeiculoTeste", &M::adcVeiculoTeste);
        c.Field("xqryVeiculo", &M::xqryVeiculo);
        c.Field("xqryVeiculoCDVIATURA", &M::xqryVeiculoCDVIATURA);
        c.Field("xqryVeiculoQTCAPACIVIAT", &M::xqryVeiculoQTCAPACIVIAT);
        c.Field("xqryVeiculoVRVOLUMEVIAT", &M::xqryVeiculoVRVOLUMEVIAT);
        c.Field("xqryVeiculoIDTPIJURTRAN", &M::xqryVeiculoIDTPIJURTRAN);
        c.Field("xqryVeiculoNRINSJURTRAN", &M::xqryVeiculoNRINSJURTRAN);
        c.Field("xqryVeiculoDSTIPOVEIC", &M::xqryVeiculoDSTIPOVEIC);
        c.Field("xqryVeiculoIDRETGRADEDISTR", &M::xqryVeiculoIDRETGRADEDISTR);
        c.Field("xqryVeiculoVRPESOUTIL", &M::xqryVeiculoVRPESOUTIL);
        c.Field("xqryVeiculoVRVOLUMEUTIL", &M::xqryVeiculoVRVOLUMEUTIL);
        c.Field("xqryVeiculoQTTRANSPITGR", &M::xqryVeiculoQTTRANSPITGR);
        c.Field("xqryVeiculoCDOPERLANCGRAD", &M::xqryVeiculoCDOPERLANCGRAD);
        c.Field("xqryVeiculoNRGRADEDISTR", &M::xqryVeiculoNRGRADEDISTR);
        c.Field("xqryVeiculoCDFILIAL", &M::xqryVeiculoCDFILIAL);
        c.Field("xqryVeiculoNRPEDIDO", &M::xqryVeiculoNRPEDIDO);
        c.Field("xqryVeiculoNRITEMPED", &M::xqryVeiculoNRITEMPED);
        c.Field("xqryVeiculoDTHRENTGRADE", &M::xqryVeiculoDTHRENTGRADE);
        c.Field("xqryVeiculoCDROTATRANS", &M::xqryVeiculoCDROTATRANS);
        c.Field("xqryVeiculoCDPRODUTO", &M::xqryVeiculoCDPRODUTO);
        c.Field("xqryVeiculoVRPESTRANSPITGR", &M::xqryVeiculoVRPESTRANSPITGR);
        c.Field("xqryVeiculoVRVOLTRANSPITGR", &M::xqryVeiculoVRVOLTRANSPITGR);
        c.Field("xssVeiculo", &M::xssVeiculo);
        c.Field("dspVeiculo", &M::dspVeiculo);
        c.Method("adcVeiculoTesteBeforeConnect", &M::adcVeiculoTesteBeforeConnect);
      });
  return info;
}

// Both registrations come before CreateDataModule(), which can only create components of classes
// known by name.
std::unique_ptr<TdtmVeiculoTeste> TdtmVeiculoTeste::Create() {
  RegisterXDbClasses();
  platform::broker::RegisterBrokerClasses();
  return platform::component::CreateDataModule<TdtmVeiculoTeste>("dtmVeiculoTeste.txt");
}

TdtmVeiculoTeste::~TdtmVeiculoTeste() { ReleaseConnection(); }

void TdtmVeiculoTeste::SelectConnection(std::string_view connection_id) {
  // Drops the previous binding first, so bound_ stands for one binding at a time.
  ReleaseConnection();
  settings::BindThreadConnectionId(settings::CurrentThreadId(), connection_id);
  // Set right after the binding, so the destructor still releases it if one of the steps below
  // throws.
  bound_ = true;
  // The empty id means the one just bound to the thread. A switch within the same kind can leave
  // the session open, so the loop below closes it; otherwise the connect at the end would not
  // fetch the new connect string.
  adcVeiculoTeste->SelectServerType("");
  while (adcVeiculoTeste->Connected()) adcVeiculoTeste->SetConnected(false);
  // Comes after the switch, when the server type is final, and before connecting.
  xssVeiculo->RefreshDialect();
  adcVeiculoTeste->SetConnected(true);
}

// Does nothing without a binding, so it may be called repeatedly. It unbinds the calling thread,
// which has to be the one that made the selection. The connection itself is not closed.
void TdtmVeiculoTeste::ReleaseConnection() noexcept {
  if (!bound_) return;
  settings::UnbindThreadConnectionId(settings::CurrentThreadId());
  bound_ = false;
}

// Closes the query before setting the parameters, so the next read runs with the new values and
// not on rows of the previous call.
void TdtmVeiculoTeste::BindVeiculo(const VeiculoCall& call) {
  xqryVeiculo->Close();
  xqryVeiculo->ParamByName("P_NRINSJURTRAN").SetAsString(call.carriers);
  xqryVeiculo->ParamByName("P_DTHRENTGRADE").SetAsDateTime(call.date);
  xqryVeiculo->ParamByName("P_CDFILIAL").SetAsString(call.filial);
  xqryVeiculo->ParamByName("P_NRPEDIDO").SetAsString(call.pedido);
  xqryVeiculo->ParamByName("P_NRITEMPED").SetAsString(call.item);
  xqryVeiculo->ParamByName("P_NRGRADEDISTR").SetAsString(call.grade);
}

platform::base::Variant TdtmVeiculoTeste::GetVeiculo(const VeiculoCall& call) {
  BindVeiculo(call);
  return dspVeiculo->Data();
}

void TdtmVeiculoTeste::adcVeiculoTesteBeforeConnect(platform::component::TObject* /*sender*/) {
  // The empty id is resolved on the thread that connects, so the connect has to run on the thread
  // that was bound.
  adcVeiculoTeste->SetConnectString(settings::GetConnectString(""));
}

}  // namespace xdb::testing
