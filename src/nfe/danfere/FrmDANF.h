#pragma once
// The printer's form: never shown, it only holds the three components the
// printer works with, set up as the program always uses them - the NF-e
// component, the report-engine DANFE component linked to it, and the
// report object that carries the embedded DANFE template.
//
//   TFrmDANF form;                                    // needs a QApplication
//   form.FiscNFe1.NotasFiscais().LoadFromFile(path);
//   form.FiscNFe1.NotasFiscais().Imprimir();          // modal preview
//
// Not thread-safe: GUI thread only.
#include <string_view>

#include "nfe/danfere/FiscNFeDANFERE.h"
#include "nfe/ws/FiscNFe.h"
#include "platform/report/qt/QtReport.h"

namespace fisc {

class TFrmDANF {
 public:
  static constexpr std::string_view Caption = "Imprime DANFE";

  // Creates the components with their settings, links them and loads the
  // embedded template into rptReport.
  TFrmDANF();
  TFrmDANF(const TFrmDANF&) = delete;
  TFrmDANF& operator=(const TFrmDANF&) = delete;

  // Declared in this order so that the DANFE component, which borrows the
  // report and the NF-e component, goes first.
  report::TQtReport rptReport;
  TFiscNFe FiscNFe1;
  TFiscNFeDANFERE FiscNFeDANFERE1;
};

}  // namespace fisc
