// The endpoint of a call, from the component's settings: the compiled
// tables and the override file (WebServices.ArquivoEnderecos or
// FISC_ENDERECOS).
#include "nfe/ws/FiscNFeConfiguracoes.h"
#include "nfe/ws/TWebServicesBase.h"
#include "nfe/ws/enderecos/GetURL.h"

namespace fisc {

void TWebServicesBase::DefineUrl() { FURL = NotaUtil::GetURL(FConfiguracoes, FLayout); }

}  // namespace fisc
