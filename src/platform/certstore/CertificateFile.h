#pragma once
// Reading the files a certifying authority hands out: PKCS#12 (".pfx",
// ".p12") with the old RC2-40/3DES encryption that Windows still exports or
// with AES, or PEM text holding the certificate, its chain and its key.
#include <string>
#include <string_view>

namespace fisc::certstore {

// A certificate with its chain and its private key. The key is a secret:
// the destructor wipes it.
struct KeyPair {
  std::string chainPem;  // the key's certificate first, then the others
  std::string keyPem;    // PKCS#8, unencrypted
  KeyPair() = default;
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;
  KeyPair(KeyPair&&) = default;
  ~KeyPair();
};

// Reads `bytes` as PKCS#12 when they are DER, else as PEM; `password`
// opens the PKCS#12 file or an encrypted PEM key. Throws CertStoreError:
// a wrong password is "Senha incorreta para o arquivo do certificado.".
KeyPair ReadCertificateFile(std::string_view bytes, std::string_view password);

}  // namespace fisc::certstore
