#pragma once
// The company certificate as the HTTPS transport takes it: looked up in the
// certificate store by the configured serial number (errors propagate).
#include "platform/https/HttpsTransport.h"

namespace fisc {

class TCertificadosConf;

https::ClientCertificate CertificadoDoTransporte(TCertificadosConf& certificados);

}  // namespace fisc
