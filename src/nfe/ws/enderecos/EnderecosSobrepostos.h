#pragma once
// Addresses that replace the compiled ones, read from an INI file the user
// keeps: the authorities move endpoints every year and a wrong address must
// be fixable without a new build.
//
//   ; one section per table (authorizer) and environment, one key per service
//   [SP.producao]
//   NfeConsulta=https://nfe.fazenda.sp.gov.br/ws/nfeconsulta2.asmx
//   [SVRS.homologacao.65]          ; only for NFC-e (model 65)
//   NfeAutorizacao=https://127.0.0.1:8443/svrs/autorizacao
//
// A section is TABLE.ENVIRONMENT or TABLE.ENVIRONMENT.MODEL: TABLE is a
// table of the resolution (AN, SCAN, SVC-AN, SVC-RS, SVRS, SVAN, AM, BA, CE,
// ES, GO, MG, MS, MT, PE, PR, RS, SP), ENVIRONMENT "producao" or
// "homologacao", MODEL 55 or 65. Keys are service names as NomeDoServico
// writes them; NFeCCe and NFeEvento share one endpoint, so either key serves
// both. A section with a model wins over one without. Names ignore letter
// case. Every address must be an https:// URL without blanks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/doc/dfeTipos.h"
#include "nfe/ws/enderecos/TabelaEnderecos.h"

namespace fisc::enderecos {

class EnderecosSobrepostos {
 public:
  // The environment variable that names an override file.
  static constexpr const char* kVariavel = "FISC_ENDERECOS";

  // Any fault (file missing or unreadable, a line that is not understood, an
  // unknown table or service, an address that is not https://, a key given
  // twice in one section) raises EFiscNFeException naming the file and line:
  // an override that is silently ignored would send documents elsewhere.
  static EnderecosSobrepostos LerArquivo(const std::string& caminho);
  static EnderecosSobrepostos LerTexto(std::string_view texto, std::string_view nomeDoArquivo);

  // The file named by arquivoDaConfiguracao or, when that is blank, by
  // FISC_ENDERECOS; nullopt when neither names one.
  static std::optional<EnderecosSobrepostos> DaConfiguracao(std::string_view arquivoDaConfiguracao);

  // The address given for the service in the table, environment and model.
  std::optional<std::string_view> Buscar(Tabela tabela, bool producao, TdfeModeloDF modelo,
                                         TLayOut layout) const;

  std::size_t Quantidade() const { return FEnderecos.size(); }

 private:
  struct Endereco {
    Tabela tabela;
    bool producao;
    int modelo;  // 0: any model
    TLayOut layout;
    std::string url;
  };
  const Endereco* Procurar(Tabela tabela, bool producao, int modelo, TLayOut layout) const;

  std::vector<Endereco> FEnderecos;
};

}  // namespace fisc::enderecos
