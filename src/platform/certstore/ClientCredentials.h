#pragma once
// What the HTTPS transport needs to authenticate with a company certificate
// found in the certificate store: plain paths and texts that libcurl/OpenSSL
// take as they are.
//
// File-held key (kind == KeyKind::File):
//   CURLOPT_SSLCERT     = certificatePem   CURLOPT_SSLCERTTYPE = "PEM"
//   CURLOPT_SSLKEY      = keyFile          CURLOPT_SSLKEYTYPE  = "PEM"
//   (the key file is an unencrypted PKCS#8 PEM, mode 0600; no password)
//
// Token-held key (kind == KeyKind::Token), through the pkcs11 engine:
//   CURLOPT_SSLCERT     = certificatePem   CURLOPT_SSLCERTTYPE = "PEM"
//   CURLOPT_SSLENGINE   = "pkcs11"         CURLOPT_SSLKEYTYPE  = "ENG"
//   CURLOPT_SSLKEY      = pkcs11Uri        CURLOPT_KEYPASSWD   = pin
//   Call PrepareTokenEngine (certstore/Pkcs11Token.h) first: it loads the
//   module named by pkcs11Module into the one process-wide engine instance
//   that libcurl then finds by its id.
//
// Or, for either kind and without engine options, install certificate, chain
// and key on the TLS context from CURLOPT_SSL_CTX_FUNCTION with
// ApplyToTlsContext (certstore/TlsContext.h); a token key is then the one
// already opened with the PIN, so the PIN reaches the token once per process.
//
// certificatePem holds the company certificate first and then the
// intermediate certificates of its chain (not the root), all PEM.
//
// pin is a secret: never log, print or store it. It holds the configured PIN
// only on the credentials of the lookup that handed it to the token (the
// first of the process); it is empty for a file-held key, when no PIN is
// configured, and for later lookups, whose token key is reached through the
// session that PIN opened.
#include <filesystem>
#include <string>

namespace fisc::certstore {

enum class KeyKind { File, Token };

struct ClientCredentials {
  std::string serial;                    // upper-case hexadecimal, no blanks
  std::filesystem::path certificatePem;  // certificate + chain, PEM
  KeyKind kind = KeyKind::File;
  std::filesystem::path keyFile;         // KeyKind::File: PKCS#8 PEM, 0600
  std::string pkcs11Uri;                 // KeyKind::Token: RFC 7512 "pkcs11:..."
  std::string pkcs11Module;              // KeyKind::Token: module .so; empty: p11-kit proxy
  std::string pin;                       // KeyKind::Token: secret, see above
};

}  // namespace fisc::certstore
