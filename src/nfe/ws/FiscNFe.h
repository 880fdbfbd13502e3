#pragma once
// The NF-e component: the one object through which the programs reach the
// NF-e library. It owns the configuration and the collection of loaded
// invoices, links to a DANFE printer component, and reports its status and
// log texts through optional callbacks.
//
//   TFiscNFe nfe;
//   nfe.SetDANFE(&danfe);                    // danfe.FiscNFe() == &nfe now
//   nfe.NotasFiscais().LoadFromFile(path);
//   nfe.NotasFiscais().Imprimir();
//
// Not thread-safe: used from the thread that created it; callbacks run on
// that thread, inside the call that triggers them.
#include <functional>
#include <memory>
#include <string>

#include "nfe/doc/dfeTipos.h"
#include "nfe/ws/FiscNFeConfiguracoes.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "nfe/ws/TFiscNFeDANFEBase.h"

namespace fisc {

// Receives the log texts of the web-service calls.
using TFiscNFeLog = std::function<void(const std::string& Mensagem)>;

class TFiscNFe {
 public:
  // Creates Configuracoes, then NotasFiscais (which reads it).
  TFiscNFe();
  // Clears the DANFE component's link to this component.
  ~TFiscNFe();
  TFiscNFe(const TFiscNFe&) = delete;
  TFiscNFe& operator=(const TFiscNFe&) = delete;

  TConfiguracoes& Configuracoes() { return *FConfiguracoes; }
  const TConfiguracoes& Configuracoes() const { return *FConfiguracoes; }
  TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
  const TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }

  // The linked DANFE component (not owned), or nullptr. Setting links both
  // ways; see TFiscNFeDANFEBase.
  TFiscNFeDANFEBase* DANFE() const { return FDANFE; }
  void SetDANFE(TFiscNFeDANFEBase* value);

  // What the component is doing; stIdle between calls. SetStatus notifies
  // OnStatusChange only when the value actually changes.
  TStatusFiscNFe Status() const { return FStatus; }
  void SetStatus(TStatusFiscNFe stNewStatus);

  std::function<void(TFiscNFe& Sender)> OnStatusChange;
  TFiscNFeLog OnGerarLog;

 private:
  friend class TFiscNFeDANFEBase;

  std::unique_ptr<TConfiguracoes> FConfiguracoes;
  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  TFiscNFeDANFEBase* FDANFE = nullptr;
  TStatusFiscNFe FStatus = stIdle;
};

}  // namespace fisc
