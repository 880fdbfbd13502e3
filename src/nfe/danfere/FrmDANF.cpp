#include "nfe/danfere/FrmDANF.h"

#include <memory>

#include "nfe/danfere/ConfiguracaoDANF.h"

namespace fisc {

TFrmDANF::TFrmDANF() {
  ConfigurarComponentesDANF(FiscNFe1, FiscNFeDANFERE1, rptReport);
  // The reports the component makes for itself (events) preview and print
  // with Qt too.
  FiscNFeDANFERE1.FabricaRelatorio = [] { return std::make_unique<report::TQtReport>(); };
}

}  // namespace fisc
