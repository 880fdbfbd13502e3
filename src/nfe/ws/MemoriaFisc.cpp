#include "nfe/ws/MemoriaFisc.h"

#include <memory>

namespace fisc {
namespace {

std::unique_ptr<MemoriaFisc>& Instancia() {
  static std::unique_ptr<MemoriaFisc> instancia;
  return instancia;
}

}  // namespace

const MemoriaFisc* MemoriaFisc::Existente() { return Instancia().get(); }

const MemoriaFisc& MemoriaFisc::Criar(const certstore::StoredCertificate& primeiro) {
  Instancia().reset(new MemoriaFisc(primeiro));
  Instancia()->FCertificado.credentials.pin.clear();  // the store keeps no PIN
  return *Instancia();
}

void MemoriaFisc::DescartarParaTestes() { Instancia().reset(); }

}  // namespace fisc
