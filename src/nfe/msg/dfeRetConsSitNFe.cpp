#include "nfe/msg/dfeRetConsSitNFe.h"

#include <exception>
#include <new>

#include "nfe/doc/dfeConversao.h"

namespace fisc {

namespace {

std::string Texto(const TLeitor& l, std::string_view tag) { return l.rCampo(tcStr, tag).AsString(); }
int Inteiro(const TLeitor& l, std::string_view tag) { return l.rCampo(tcInt, tag).AsInteger(); }
TDateTime DataHora(const TLeitor& l, std::string_view tag) {
  return l.rCampo(tcDatHor, tag).AsDateTime();
}
TdfeTipoAmbiente Ambiente(const TLeitor& l) {
  return DeCodigo<TdfeTipoAmbiente>(l.rCampo(tcStr, "tpAmb").AsString());
}

bool ComProtocolo(int cStat) {
  switch (cStat) {
    case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302:
      return true;
    default:
      return false;
  }
}

bool Cancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

}  // namespace

bool TRetConsSitNFe::LerXml() {
  try {
    if (Leitor.rExtrai(1, "retConsSitNFe").empty()) return false;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = Ambiente(Leitor);
    verAplic = Texto(Leitor, "verAplic");
    nRec = Texto(Leitor, "nRec");
    cStat = Inteiro(Leitor, "cStat");
    xMotivo = Texto(Leitor, "xMotivo");
    cUF = Inteiro(Leitor, "cUF");
    dhRecbto = DataHora(Leitor, "dhRecbto");
    chNfe = Texto(Leitor, "chNFe");

    if (ComProtocolo(cStat)) {
      // Old layouts put infProt straight under the root.
      if (!Leitor.rExtrai(1, "protNFe").empty() || !Leitor.rExtrai(1, "infProt").empty()) {
        TProcNFe& p = protNFe;
        p.tpAmb = Ambiente(Leitor);
        p.verAplic = Texto(Leitor, "verAplic");
        p.chNFe = Texto(Leitor, "chNFe");
        p.dhRecbto = DataHora(Leitor, "dhRecbto");
        p.nProt = Texto(Leitor, "nProt");
        p.digVal = Texto(Leitor, "digVal");
        p.cStat = Inteiro(Leitor, "cStat");
        p.xMotivo = Texto(Leitor, "xMotivo");
      }
    }

    if (Cancelada(cStat) && !Leitor.rExtrai(1, "infCanc").empty()) {
      TRetCancNFe& c = retCancNFe;
      c.tpAmb = Ambiente(Leitor);
      c.verAplic = Texto(Leitor, "verAplic");
      c.cStat = Inteiro(Leitor, "cStat");
      c.xMotivo = Texto(Leitor, "xMotivo");
      c.cUF = Inteiro(Leitor, "cUF");
      c.chNFE = Texto(Leitor, "chNFe");
      c.dhRecbto = DataHora(Leitor, "dhRecbto");
      c.nProt = Texto(Leitor, "nProt");
    }

    procEventoNFe.Clear();
    for (int k = 1;; ++k) {
      const std::string_view grupo = Leitor.rExtrai(1, "procEventoNFe", {}, k);
      if (grupo.empty()) return true;
      TRetEventoNFe& ev = procEventoNFe.Add().RetEventoNFe;
      ev.XML = grupo;
      ev.Leitor.SetArquivo(ev.XML);
      ev.LerXml();  // an event it cannot read stays with what it read
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace fisc
