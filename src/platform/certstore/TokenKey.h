#pragma once
// Inside the store: the private key of a token-held certificate, opened
// through the process's token session (Pkcs11Token.cpp).
#include "platform/certstore/ClientCredentials.h"
#include "platform/certstore/OpensslPtr.h"

namespace fisc::certstore {

// The key opened earlier by HandPinToToken, or else opened now with
// credentials.pin. Throws CertStoreError when the token refuses.
EvpPkeyPtr OpenTokenKey(const ClientCredentials& credentials);

}  // namespace fisc::certstore
