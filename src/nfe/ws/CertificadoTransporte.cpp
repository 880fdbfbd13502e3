#include "nfe/ws/CertificadoTransporte.h"

#include "nfe/ws/TCertificadosConf.h"

namespace fisc {

https::ClientCertificate CertificadoDoTransporte(TCertificadosConf& certificados) {
  // The store raises when the serial number is blank or names no certificate.
  certificados.GetCertificado();
  return {};
}

}  // namespace fisc
