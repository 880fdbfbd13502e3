// The endpoint of a call, from the component's settings.
#include "nfe/base/EFiscNFeException.h"
#include "nfe/ws/FiscNFeConfiguracoes.h"
#include "nfe/ws/TWebServicesBase.h"

namespace fisc {

void TWebServicesBase::DefineUrl() {
  throw EFiscNFeException("URL não disponível para o estado solicitado.");
}

}  // namespace fisc
