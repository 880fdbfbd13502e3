// Drives the invoice collection's string loader over arbitrary bytes. It
// must answer true or false and never crash, read out of bounds or leak;
// whatever it answers, exactly one item is added and keeps the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fisc::TFiscNFe nfe;
  fisc::TNotasFiscais& notas = nfe.NotasFiscais();
  notas.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (notas.Count() != 1) std::abort();
  // The configuration always ends with a model the code tables know.
  const int modelo = nfe.Configuracoes().Geral().ModeloDFCodigo();
  if (modelo != 55 && modelo != 65) std::abort();
  return 0;
}
