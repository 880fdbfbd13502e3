// The endpoint of a call, from the component's settings.
//
// Until the endpoint tables are in, only an override file (FISC_ENDERECOS,
// sections TABLE.ENVIRONMENT, keys DistDFeInt / NfeConsulta) is read, for
// the national table (AN) and the state's own table.
#include <cstdlib>
#include <fstream>
#include <string>

#include "nfe/base/EFiscNFeException.h"
#include "nfe/fiscal/FiscDFeUtil.h"
#include "nfe/ws/FiscNFeConfiguracoes.h"
#include "nfe/ws/TWebServicesBase.h"

namespace fisc {

void TWebServicesBase::DefineUrl() {
  const TWebServicesConf& ws = FConfiguracoes.WebServices();
  const char* arquivo = std::getenv("FISC_ENDERECOS");
  const std::string chave = FLayout == LayDistDFeInt ? "DistDFeInt" : "NfeConsulta";
  const std::string tabela = FLayout == LayDistDFeInt ? "AN" : UFDoCodigo(ws.UFCodigo());
  const std::string secao =
      "[" + tabela + "." + (ws.AmbienteCodigo() == 1 ? "producao" : "homologacao") + "]";
  if (arquivo != nullptr) {
    std::ifstream in(arquivo);
    std::string linha;
    bool nela = false;
    while (std::getline(in, linha)) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha.starts_with("[")) nela = linha == secao;
      else if (nela && linha.starts_with(chave + "=")) FURL = linha.substr(chave.size() + 1);
    }
  }
  if (FURL.empty()) throw EFiscNFeException("URL não disponível para o estado solicitado.");
}

}  // namespace fisc
