#include "nfe/danfe/DANFEEvento.h"

namespace fisc {

std::string TDANFEEvento::DescricaoTipoEvento() const {
  switch (tpEvento) {
    case teCCe: return "CARTA DE CORREÇÃO ELETRÔNICA";
    case teCancelamento: return "CANCELAMENTO";
    case teManifDestConfirmacao: return "CONFIRMAÇÃO DA OPERAÇÃO";
    case teManifDestCiencia: return "CIÊNCIA DA OPERAÇÃO";
    case teManifDestDesconhecimento: return "DESCONHECIMENTO DA OPERAÇÃO";
    case teManifDestOperNaoRealizada: return "OPERAÇÃO NÃO REALIZADA";
    case teEPEC:
    case teEPECNFe: return "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA";
    default: return descEvento;
  }
}

}  // namespace fisc
