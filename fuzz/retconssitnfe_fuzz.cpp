// Drives the protocol consultation answer reader and the event reader over
// arbitrary bytes. Neither may throw anything (they report false), and
// every event item keeps its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/msg/dfeRetConsSitNFe.h"
#include "nfe/msg/dfeRetEventoNFe.h"

namespace {

void Exigir(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);

  fisc::TRetConsSitNFe ret;
  ret.Leitor.SetArquivo(texto);
  (void)ret.LerXml();  // an exception escaping is the failure libFuzzer reports
  for (const auto& item : ret.procEventoNFe) {
    const fisc::TRetEventoNFe& ev = item.RetEventoNFe;
    Exigir(texto.find(ev.XML) != std::string::npos);
    for (const auto& reg : ev.retEvento) Exigir(ev.XML.find(reg.RetInfEvento.XML) != std::string::npos);
  }

  fisc::TRetEventoNFe evento;
  evento.Leitor.SetArquivo(texto);
  (void)evento.LerXml();
  for (const auto& reg : evento.retEvento) Exigir(texto.find(reg.RetInfEvento.XML) != std::string::npos);
  return 0;
}
