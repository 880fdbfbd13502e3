#pragma once
// Web-service settings of the NF-e component: the state whose authorizer
// serves the calls, the environment, the proxy, retry timing and the saving
// of SOAP envelopes. Every call reads them when it runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/doc/dfeTipos.h"

namespace fisc {

class TConfiguracoes;

class TWebServicesConf {
 public:
  explicit TWebServicesConf(TConfiguracoes& owner) : FOwner(owner) {}
  TWebServicesConf(const TWebServicesConf&) = delete;
  TWebServicesConf& operator=(const TWebServicesConf&) = delete;

  TConfiguracoes& Owner() const { return FOwner; }
  static constexpr std::string_view Name() { return "WebServicesConf"; }

  bool Visualizar = false;  // show each call's summary to the user

  // Two-letter state, upper case ("SP"). Setting an abbreviation that is not
  // one of the 27 states (compared exactly: "sp" and "EX" are refused)
  // raises EFiscNFeException "UF inválida" and keeps UF and UFCodigo.
  const std::string& UF() const { return FUF; }
  void SetUF(std::string_view value);
  int UFCodigo() const { return FUFCodigo; }  // IBGE code, 35 for SP

  // AmbienteCodigo: 1 production, 2 homologation.
  TdfeTipoAmbiente Ambiente() const { return FAmbiente; }
  void SetAmbiente(TdfeTipoAmbiente value);
  int AmbienteCodigo() const { return FAmbienteCodigo; }

  // The proxy is used only when ProxyHost is not empty.
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;

  uint32_t AguardarConsultaRet = 0;  // ms before the first receipt query

  // Repeats of the receipt query; 0 or negative stores 5.
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int value) { FTentativas = value <= 0 ? 5 : value; }

  // Pause in ms between repeats; 0 means n x 1000 ms before repeat n. Values
  // 1..999 are taken as the 1000 ms an authorizer needs at least.
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(uint32_t value) {
    FIntervaloTentativas = (value >= 1 && value <= 999) ? 1000 : value;
  }

  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;  // save each SOAP envelope and raw response

  // HTTPS transport. Many authority servers chain to ICP-Brasil roots that
  // the system's bundle lacks: ArquivoCA names a PEM file of roots added to
  // the system's (so does the FISC_CA_BUNDLE variable). Time-outs in ms, so
  // a dead authority never stalls a run.
  std::string ArquivoCA;
  uint32_t TempoLimiteConexao = 30'000;
  uint32_t TempoLimite = 120'000;
  // Cap on the inflated size of all documents of one distribution answer.
  std::size_t LimiteDescompactado = std::size_t{256} << 20;

  // Endpoint override file (INI, see nfe/ws/enderecos/EnderecosSobrepostos.h)
  // whose addresses replace the compiled ones; empty: the file named by the
  // environment variable FISC_ENDERECOS, if any.
  std::string ArquivoEnderecos;

 private:
  TConfiguracoes& FOwner;
  std::string FUF = "SP";
  int FUFCodigo = 35;
  TdfeTipoAmbiente FAmbiente = taHomologacao;
  int FAmbienteCodigo = 2;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 0;
};

}  // namespace fisc
