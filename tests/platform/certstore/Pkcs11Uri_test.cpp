#include "platform/certstore/Pkcs11Uri.h"

#include <gtest/gtest.h>

#include "platform/certstore/CertificateStore.h"

namespace fisc::certstore {
namespace {

TEST(Pkcs11Uri, ObjectModuleAndType) {
  struct Caso {
    const char *uri, *privada, *modulo, *why;
  } casos[] = {
      {"pkcs11:token=T;object=empresa", "pkcs11:token=T;object=empresa;type=private", "",
       "plain"},
      {"pkcs11:token=T;id=%06;type=cert", "pkcs11:token=T;id=%06;type=private", "",
       "the type given is replaced"},
      {"pkcs11:object=e?module-path=/usr/lib/a%20b.so", "pkcs11:object=e;type=private",
       "/usr/lib/a b.so", "module from the query, percent-decoded"},
      {"pkcs11:object=e;;?x=1&module-path=/m.so", "pkcs11:object=e;type=private", "/m.so",
       "empty attributes and other query items ignored"},
      {"pkcs11:object=pin-x", "pkcs11:object=pin-x;type=private", "",
       "an object named pin-... is not a PIN"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    Pkcs11Uri u = ParsePkcs11Uri(c.uri);
    EXPECT_EQ(u.OfType("private"), c.privada);
    EXPECT_EQ(u.modulePath, c.modulo);
  }
}

TEST(Pkcs11Uri, RefusedWithoutSayingThePin) {
  for (const char* uri : {"pkcs11:object=e;pin-value=4321", "pkcs11:object=e?pin-value=4321",
                          "pkcs11:object=e?pin-source=file:/p", "pkcs11:token=T", "PKCS11:object=e",
                          "file:/chave.pem", ""}) {
    SCOPED_TRACE(uri);
    try {
      ParsePkcs11Uri(uri);
      ADD_FAILURE() << "aceita";
    } catch (const CertStoreError& e) {
      EXPECT_EQ(std::string(e.what()).find("4321"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace fisc::certstore
