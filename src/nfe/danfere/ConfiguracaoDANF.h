#pragma once
// The printer's components set up as the program always uses them: the
// NF-e component, the report-engine DANFE component linked to it, and the
// report object that carries the embedded DANFE template. Shared by the
// printer's form (TFrmDANF, with Qt) and the toolkit-free TDANFEPdf, so both
// print the same DANFE.
#include "nfe/danfere/FiscNFeDANFERE.h"
#include "nfe/ws/FiscNFe.h"
#include "platform/report/pdf/PdfReport.h"

namespace fisc {

// Sets the components' settings, links them and loads the embedded template
// into `relatorio`, which the DANFE component then borrows.
void ConfigurarComponentesDANF(TFiscNFe& nfe, TFiscNFeDANFERE& danfe, report::TPdfReport& relatorio);

}  // namespace fisc
