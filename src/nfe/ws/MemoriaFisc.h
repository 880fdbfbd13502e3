#pragma once
// The process-wide in-memory certificate store "MemoriaFisc". The first
// successful certificate lookup of the process creates it with the
// certificate it loaded, and only that lookup hands the configured PIN to a
// token; it lives until the program ends. Shared by every configuration
// object of the program; not protected (one thread uses the component).
#include <string_view>

#include "platform/certstore/CertificateStore.h"

namespace fisc {

class MemoriaFisc {
 public:
  static constexpr std::string_view Nome() { return "MemoriaFisc"; }

  // The store, or nullptr before the first successful lookup.
  static const MemoriaFisc* Existente();

  // Creates the store holding `primeiro`. REQUIRES: Existente() == nullptr.
  static const MemoriaFisc& Criar(const certstore::StoredCertificate& primeiro);

  const certstore::StoredCertificate& Certificado() const { return FCertificado; }

  // Forgets the store, as a new process would start. Tests only.
  static void DescartarParaTestes();

 private:
  explicit MemoriaFisc(const certstore::StoredCertificate& c) : FCertificado(c) {}
  certstore::StoredCertificate FCertificado;
};

}  // namespace fisc
