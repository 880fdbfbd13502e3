#pragma once
// PKCS#11 URIs (RFC 7512) naming a token-held key: "pkcs11:" + attributes
// separated by ";" (token=, object=, id=, ...) + an optional query after "?"
// of which only module-path= is kept.
#include <string>
#include <string_view>

namespace fisc::certstore {

struct Pkcs11Uri {
  std::string object;      // "pkcs11:" + path attributes, without type=
  std::string modulePath;  // query module-path=, percent-decoded; may be empty

  // The URI of the object of the given type ("private" or "cert").
  std::string OfType(std::string_view type) const;
};

// Throws CertStoreError for a text that is not a pkcs11: URI, names no
// object, or carries a PIN (pin-value / pin-source: a PIN is never written
// into the store).
Pkcs11Uri ParsePkcs11Uri(std::string_view uri);

}  // namespace fisc::certstore
