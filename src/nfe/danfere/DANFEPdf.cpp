#include "nfe/danfere/DANFEPdf.h"

#include "nfe/danfere/ConfiguracaoDANF.h"

namespace fisc {

TDANFEPdf::TDANFEPdf() { ConfigurarComponentesDANF(FiscNFe1, FiscNFeDANFERE1, rptReport); }

}  // namespace fisc
