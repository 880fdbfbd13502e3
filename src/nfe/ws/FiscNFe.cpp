#include "nfe/ws/FiscNFe.h"

#include "nfe/ws/FiscNFeNotasFiscais.h"

namespace fisc {

TFiscNFe::TFiscNFe()
    : FConfiguracoes(std::make_unique<TConfiguracoes>()),
      FNotasFiscais(std::make_unique<TNotasFiscais>(this)) {
  // A retry count of 0 would make the receipt polling give up at once.
  if (FConfiguracoes->WebServices().Tentativas() <= 0)
    FConfiguracoes->WebServices().SetTentativas(5);
}

TFiscNFe::~TFiscNFe() { SetDANFE(nullptr); }

void TFiscNFe::SetStatus(TStatusFiscNFe stNewStatus) {
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

// The two setters below are mirror images; they touch the partner's field
// directly so that neither recurses into the other.

void TFiscNFe::SetDANFE(TFiscNFeDANFEBase* value) {
  if (value == FDANFE) return;
  if (FDANFE != nullptr && FDANFE->FFiscNFe == this) FDANFE->FFiscNFe = nullptr;
  FDANFE = value;
  if (value != nullptr) {
    TFiscNFe* anterior = value->FFiscNFe;
    if (anterior != nullptr && anterior != this && anterior->FDANFE == value)
      anterior->FDANFE = nullptr;
    value->FFiscNFe = this;
  }
}

TFiscNFeDANFEBase::~TFiscNFeDANFEBase() { SetFiscNFe(nullptr); }

void TFiscNFeDANFEBase::SetFiscNFe(TFiscNFe* value) {
  if (value == FFiscNFe) return;
  if (FFiscNFe != nullptr && FFiscNFe->FDANFE == this) FFiscNFe->FDANFE = nullptr;
  FFiscNFe = value;
  if (value != nullptr) {
    TFiscNFeDANFEBase* anterior = value->FDANFE;
    if (anterior != nullptr && anterior != this && anterior->FFiscNFe == value)
      anterior->FFiscNFe = nullptr;
    value->FDANFE = this;
  }
}

}  // namespace fisc
