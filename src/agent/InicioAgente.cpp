#include "agent/InicioAgente.h"

#include <system_error>

#include "agent/Autostart.h"
#include "agent/CaminhoHost.h"
#include "agent/LimpezaLog.h"
#include "agent/ListaProcessos.h"

namespace fisc::agent {

TInicioAgente IniciarAgente(const TParametrosInicio& p) {
  TInicioAgente r;
  if (!p.PastasAutostart.empty())
    GravaRegistro(p.PastasAutostart, kValorAutostart, p.PastaExecutavel / kNomeExecutavel,
                  p.ArgumentosAutostart);
  r.OutraInstancia = ValidarSoftwareAberto(kNomeExecutavel, p.RaizProc);
  r.PastaLog = ResolverNome(p.PastaAplicacao, "Log");
  std::error_code ec;
  std::filesystem::create_directory(r.PastaLog, ec);  // one level; a failure shows in the run
  DeletaLogAntigo(r.PastaLog, p.Agora());
  return r;
}

}  // namespace fisc::agent
