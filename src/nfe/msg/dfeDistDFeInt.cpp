#include "nfe/msg/dfeDistDFeInt.h"

#include <string_view>

#include "nfe/base/DateTime.h"
#include "nfe/doc/NamespaceNFe.h"
#include "nfe/doc/dfeConversao.h"
#include "nfe/fiscal/FiscDFeUtil.h"
#include "nfe/xml/TCampoValor.h"
#include "nfe/xml/TGerador.h"

namespace fisc {

namespace {

// An NSU as the service wants it: 15 digits. The field is text on our side
// (it comes from the host tables); anything that does not read as a
// 32-bit integer - empty, letters, too large - asks from the start, and so
// does a negative number, which no NSU is.
std::string NSU15(std::string_view texto) {
  const auto v = TextoParaInteiro(texto);
  return InteiroComZeros(v && *v > 0 ? *v : 0, 15);
}

}  // namespace

TDistDFeInt::TDistDFeInt() : Gerador(std::make_unique<TGerador>()) {}
TDistDFeInt::~TDistDFeInt() = default;

bool TDistDFeInt::GerarXML() {
  TGerador& g = *Gerador;
  g.ArquivoFormatoXML.clear();
  g.wGrupo("distDFeInt xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + Versao + "\"");
  g.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, ParaCodigo(tpAmb), "Identificação do Ambiente");
  g.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 1, cUFAutor, "***");
  g.wCampoCNPJCPF("A05", "A06", CNPJCPF, 1058);
  if (!DFeUtil::EstaVazio(NSU)) {
    g.wGrupo("consNSU");
    g.wCampo(tcStr, "A10", "NSU", 1, 15, 1, NSU15(NSU), "NSU específico");
    g.wGrupo("/consNSU");
  } else {
    g.wGrupo("distNSU");
    g.wCampo(tcStr, "A08", "ultNSU", 1, 15, 1, NSU15(ultNSU), "Último NSU recebido pela Empresa");
    g.wGrupo("/distNSU");
  }
  g.wGrupo("/distDFeInt");
  return g.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo(const IRelogio& relogio) const {
  const TDateTime agora = relogio.Agora();
  const DateFields d = DecodeDate(agora);
  const TimeFields t = DecodeTime(agora);
  return InteiroComZeros(d.year, 4) + InteiroComZeros(d.month, 2) + InteiroComZeros(d.day, 2) +
         InteiroComZeros(t.hour, 2) + InteiroComZeros(t.minute, 2) + InteiroComZeros(t.second, 2) +
         "-con-dist-dfe.xml";
}

}  // namespace fisc
