#include "nfe/ws/CertificadoTransporte.h"

#include <openssl/ssl.h>

#include "nfe/ws/TCertificadosConf.h"
#include "platform/certstore/TlsContext.h"

namespace fisc {

https::ClientCertificate CertificadoDoTransporte(TCertificadosConf& certificados) {
  // The store raises when the serial number is blank or names no certificate.
  const certstore::ClientCredentials& credenciais = certificados.GetCertificado();
  https::ClientCertificate c;
  c.CertFile = credenciais.certificatePem.string();
  if (credenciais.kind == certstore::KeyKind::File) {
    c.KeyFile = credenciais.keyFile.string();
  } else {
    c.Pkcs11Uri = credenciais.pkcs11Uri;
  }
  // The store installs certificate, chain and key on the TLS context itself:
  // it checks the key file's rights and reaches a token key already opened
  // with the PIN, so the PIN is handed over once per process.
  c.AplicarNoContexto = [credenciais](void* ctx) {
    certstore::ApplyToTlsContext(static_cast<SSL_CTX*>(ctx), credenciais);
  };
  return c;
}

}  // namespace fisc
