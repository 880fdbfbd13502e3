#include "nfe/ws/TWebServices.h"

#include "nfe/ws/TDistribuicaoDFe.h"
#include "nfe/ws/TNFeConsulta.h"

namespace fisc {

TWebServices::TWebServices(TFiscNFe& AOwner)
    : FFiscNFe(AOwner),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)) {}

TWebServices::~TWebServices() = default;

}  // namespace fisc
