#pragma once
// What the NF-e component (TFiscNFe) and its invoice collection know of a
// DANFE printer component: the two-way link and the four DANFE print
// operations. The DANFE component (TFiscNFeDANFEClass) derives from this
// class and overrides the print operations.
//
// The link is always mutual: SetFiscNFe here and TFiscNFe::SetDANFE keep
// both sides pointing at each other, a component linked elsewhere is first
// unlinked from its old partner, and destroying either side clears the
// other's link. Neither side owns the other.
#include "nfe/doc/dfeTipos.h"

namespace fisc {

class TFiscNFe;
class TNFe;

class TFiscNFeDANFEBase {
 public:
  TFiscNFeDANFEBase() = default;
  TFiscNFeDANFEBase(const TFiscNFeDANFEBase&) = delete;
  TFiscNFeDANFEBase& operator=(const TFiscNFeDANFEBase&) = delete;
  // Clears the linked component's DANFE link.
  virtual ~TFiscNFeDANFEBase();

  // The linked NF-e component, or nullptr.
  TFiscNFe* FiscNFe() const { return FFiscNFe; }
  // Links both ways (nullptr unlinks). Assigning the current link does
  // nothing; the previous NF-e component loses its DANFE link, and the new
  // one leaves any DANFE it had before.
  void SetFiscNFe(TFiscNFe* value);

  // Print (or export) one invoice model, or, with nullptr, every invoice of
  // the linked NF-e component's collection.
  virtual void ImprimirDANFE(const TNFe* NFE) = 0;
  virtual void ImprimirDANFEResumido(const TNFe* NFE) = 0;
  virtual void ImprimirDANFEPDF(const TNFe* NFE) = 0;
  virtual void ImprimirDANFEResumidoPDF(const TNFe* NFE) = 0;

  // Printing layout; new invoice items take it as their Ide.tpImp.
  TdfeTipoImpressao TipoDANFE = tiSemGeracao;

 private:
  friend class TFiscNFe;
  TFiscNFe* FFiscNFe = nullptr;
};

}  // namespace fisc
