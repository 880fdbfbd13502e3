#pragma once
// The printer's components without a toolkit: the same NF-e component, DANFE
// component and embedded template as the printer's form (TFrmDANF), set up
// the same way (ConfigurarComponentesDANF), on a report that only exports to
// PDF. What a batch program that writes DANFEs uses; needs no display and
// loads no UI library.
//
//   TDANFEPdf d;
//   d.FiscNFeDANFERE1.ArquivoPDF = "saida.pdf";
//   d.FiscNFe1.NotasFiscais().LoadFromFile(path);
//   d.FiscNFe1.NotasFiscais().ImprimirPDF();
//
// Not thread-safe: one object per thread.
#include "nfe/danfere/FiscNFeDANFERE.h"
#include "nfe/ws/FiscNFe.h"
#include "platform/report/pdf/PdfReport.h"

namespace fisc {

class TDANFEPdf {
 public:
  TDANFEPdf();
  TDANFEPdf(const TDANFEPdf&) = delete;
  TDANFEPdf& operator=(const TDANFEPdf&) = delete;

  // Declared in this order so that the DANFE component, which borrows the
  // report and the NF-e component, goes first.
  report::TPdfReport rptReport;
  TFiscNFe FiscNFe1;
  TFiscNFeDANFERE FiscNFeDANFERE1;
};

}  // namespace fisc
