#include "nfe/ws/enderecos/Autorizador.h"

namespace fisc::enderecos {

namespace {

std::optional<Tabela> TabelaAte310(int AUF, TdfeModeloDF modelo, TLayOut layout) {
  const bool nfce = modelo == moNFCe;
  switch (AUF) {
    case 11: case 12: case 14: case 16: case 17: case 24: case 25: case 27: case 28:
    case 33: case 42: case 53:
      return Tabela::SVRS;
    case 15: case 21: case 22:
      return nfce ? Tabela::SVRS : Tabela::SVAN;
    case 29:
      return nfce ? Tabela::SVRS : Tabela::BA;
    case 32:
      return !nfce && layout == LayNfeCadastro ? Tabela::ES : Tabela::SVRS;
    case 13: return Tabela::AM;
    case 23: return Tabela::CE;
    case 26: return Tabela::PE;
    case 31: return Tabela::MG;
    case 35: return Tabela::SP;
    case 41: return Tabela::PR;
    case 43: return Tabela::RS;
    case 50: return Tabela::MS;
    case 51: return Tabela::MT;
    case 52: return Tabela::GO;
    default: return std::nullopt;
  }
}

std::optional<Tabela> Tabela400(int AUF, TdfeModeloDF modelo) {
  for (const AutorizadorDaUF& a : Autorizadores400())
    if (a.uf == AUF) return modelo == moNFCe ? a.nfce : a.nfe;
  return std::nullopt;
}

}  // namespace

std::optional<Tabela> TabelaDoAutorizador(int AUF, TdfeModeloDF modelo, Familia familia,
                                          TLayOut layout) {
  return familia == Familia::v400 ? Tabela400(AUF, modelo) : TabelaAte310(AUF, modelo, layout);
}

}  // namespace fisc::enderecos
