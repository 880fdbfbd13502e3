#include "platform/certstore/CertificateFile.h"

#include <gtest/gtest.h>

#include "platform/certstore/CertificateStore.h"
#include "platform/certstore/X509Info.h"
#include "support/TestPki.h"

namespace fisc::certstore {
namespace {

using fisc::testing::ReadTestFile;
using fisc::testing::TestPki;

struct Formato {
  const char* arquivo;
  const char* why;
};

const Formato kFormatos[] = {
    {"empresa1-legado.pfx", "RC2-40 + 3DES, SHA-1 MAC: what Windows exports"},
    {"empresa1-moderno.pfx", "AES-256 + PBKDF2, SHA-256 MAC"},
    {"empresa1-completo.pem", "key, certificate and chain in one PEM"},
    {"empresa1-cifrado.pem", "the same with the key encrypted"},
};

TEST(CertificateFile, EveryFormatGivesCertificateFirstThenChainAndKey) {
  const auto pki = TestPki();
  if (pki.empty()) GTEST_SKIP() << "openssl indisponível";
  const std::string senha = ReadTestFile(pki / "senha.txt");
  for (const Formato& f : kFormatos) {
    SCOPED_TRACE(std::string(f.arquivo) + ": " + f.why);
    KeyPair par = ReadCertificateFile(ReadTestFile(pki / f.arquivo), senha);
    std::vector<std::string> cadeia = SplitCertificates(par.chainPem);
    ASSERT_EQ(cadeia.size(), 3u);
    EXPECT_EQ(DescribeCertificate(cadeia[0]).serial, "1A2B3C4D5E6F0001");
    EXPECT_EQ(par.keyPem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  }
}

TEST(CertificateFile, WrongPasswordIsOneClearError) {
  const auto pki = TestPki();
  if (pki.empty()) GTEST_SKIP() << "openssl indisponível";
  for (const char* arquivo :
       {"empresa1-legado.pfx", "empresa1-moderno.pfx", "empresa1-cifrado.pem"}) {
    SCOPED_TRACE(arquivo);
    try {
      ReadCertificateFile(ReadTestFile(pki / arquivo), "errada");
      ADD_FAILURE() << "senha errada aceita";
    } catch (const CertStoreError& e) {
      EXPECT_STREQ(e.what(), "Senha incorreta para o arquivo do certificado.");
    }
  }
}

TEST(CertificateFile, TextThatIsNoCertificateIsRefused) {
  const std::pair<std::string, const char*> casos[] = {
      {"não é certificado", "O arquivo não é um certificado PKCS#12 nem PEM."},
      {std::string("\x30\x03\x02\x01\x00", 5), "O arquivo não é um certificado PKCS#12 nem PEM."},
      {"", "O arquivo não é um certificado PKCS#12 nem PEM."},
  };
  for (const auto& [texto, msg] : casos) {
    try {
      ReadCertificateFile(texto, "");
      ADD_FAILURE() << "aceito: " << texto;
    } catch (const CertStoreError& e) {
      EXPECT_STREQ(e.what(), msg);
    }
  }
}

TEST(CertificateFile, PemWithoutTheKeysCertificateIsRefused) {
  const auto pki = TestPki();
  if (pki.empty()) GTEST_SKIP() << "openssl indisponível";
  std::string pem = ReadTestFile(pki / "empresa1.key") + ReadTestFile(pki / "empresa2.pem");
  try {
    ReadCertificateFile(pem, "");
    ADD_FAILURE();
  } catch (const CertStoreError& e) {
    EXPECT_STREQ(e.what(), "O arquivo não contém o certificado da chave privada.");
  }
}

}  // namespace
}  // namespace fisc::certstore
