#include "platform/certstore/CertificateFile.h"

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/provider.h>

#include "platform/certstore/CertificateStore.h"
#include "platform/certstore/OpensslPtr.h"

namespace fisc::certstore {
namespace {

constexpr const char* kWrongPassword = "Senha incorreta para o arquivo do certificado.";

// A library context of our own with the legacy provider (RC2-40 and the
// other old ciphers of PKCS#12 files) beside the default one, so the rest
// of the process keeps OpenSSL's default set of algorithms.
class LegacyContext {
 public:
  LegacyContext()
      : FCtx(OSSL_LIB_CTX_new()),
        FDefault(FCtx ? OSSL_PROVIDER_load(FCtx, "default") : nullptr),
        FLegacy(FCtx ? OSSL_PROVIDER_load(FCtx, "legacy") : nullptr) {
    if (!FCtx || !FDefault) throw CertStoreError("Não foi possível iniciar o OpenSSL.");
    ERR_clear_error();  // a missing legacy provider only matters for old files
  }
  ~LegacyContext() {
    if (FLegacy) OSSL_PROVIDER_unload(FLegacy);
    OSSL_PROVIDER_unload(FDefault);
    OSSL_LIB_CTX_free(FCtx);
  }
  LegacyContext(const LegacyContext&) = delete;
  LegacyContext& operator=(const LegacyContext&) = delete;
  OSSL_LIB_CTX* get() const { return FCtx; }
  bool HasLegacy() const { return FLegacy != nullptr; }

 private:
  OSSL_LIB_CTX* FCtx;
  OSSL_PROVIDER* FDefault;
  OSSL_PROVIDER* FLegacy;
};

// A NUL-terminated copy of a password, wiped when it goes.
class Secret {
 public:
  explicit Secret(std::string_view s) : FText(s) {}
  ~Secret() { OPENSSL_cleanse(FText.data(), FText.size()); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  char* c_str() { return FText.data(); }
  int size() const { return static_cast<int>(FText.size()); }

 private:
  std::string FText;
};

std::string KeyPkcs8(EVP_PKEY* key) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_PKCS8PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr,
                                            nullptr) != 1)
    throw CertStoreError("Não foi possível ler a chave privada: " + TakeOpensslError());
  std::string text = BioText(out.get());
  char* p = nullptr;
  long n = BIO_get_mem_data(out.get(), &p);
  if (n > 0) OPENSSL_cleanse(p, static_cast<std::size_t>(n));
  return text;
}

bool LooksLikeDer(std::string_view bytes) {
  return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x30;
}

KeyPair ReadPkcs12(std::string_view bytes, std::string_view password) {
  LegacyContext lib;
  Secret pass(password);
  KeyPair pair;
  {
    Pkcs12Ptr p12(PKCS12_init_ex(NID_pkcs7_data, lib.get(), nullptr));
    BioPtr in = MemoryBio(bytes.data(), bytes.size());
    PKCS12* raw = p12.release();
    if (!d2i_PKCS12_bio(in.get(), &raw)) {
      PKCS12_free(raw);
      ERR_clear_error();
      throw CertStoreError("O arquivo não é um certificado PKCS#12 nem PEM.");
    }
    p12.reset(raw);
    // Files exported without a password hold an empty one or none at all.
    char* usedPass = pass.c_str();
    if (PKCS12_mac_present(p12.get())) {
      if (PKCS12_verify_mac(p12.get(), pass.c_str(), pass.size()) != 1) {
        if (pass.size() == 0 && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
          usedPass = nullptr;
        } else {
          ERR_clear_error();
          throw CertStoreError(kWrongPassword);
        }
      }
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (PKCS12_parse(p12.get(), usedPass, &key, &cert, &ca) != 1) {
      unsigned long err = ERR_peek_last_error();
      ERR_clear_error();
      if (!lib.HasLegacy())
        throw CertStoreError(
            "O arquivo usa uma cifra antiga e o provedor \"legacy\" do OpenSSL não está "
            "disponível.");
      throw CertStoreError(err != 0 && p12.get() && !PKCS12_mac_present(p12.get())
                               ? kWrongPassword
                               : "Não foi possível ler o arquivo PKCS#12.");
    }
    EvpPkeyPtr keyOwner(key);
    X509Ptr certOwner(cert);
    X509StackPtr caOwner(ca);
    if (!key || !cert)
      throw CertStoreError("O arquivo PKCS#12 não contém um certificado com sua chave privada.");
    pair.keyPem = KeyPkcs8(key);
    pair.chainPem = CertificatePem(cert);
    for (int i = 0; ca && i < sk_X509_num(ca); ++i) pair.chainPem += CertificatePem(sk_X509_value(ca, i));
  }
  return pair;
}

// PEM: certificates in any order plus one private key, possibly encrypted.
KeyPair ReadPem(std::string_view bytes, std::string_view password) {
  Secret pass(password);
  BioPtr kin = MemoryBio(bytes.data(), bytes.size());
  EvpPkeyPtr key(PEM_read_bio_PrivateKey(kin.get(), nullptr, nullptr, pass.c_str()));
  if (!key) {
    unsigned long err = ERR_peek_last_error();
    ERR_clear_error();
    if (bytes.find("ENCRYPTED") != std::string_view::npos)
      throw CertStoreError(kWrongPassword);
    throw CertStoreError(ERR_GET_REASON(err) == PEM_R_NO_START_LINE
                             ? "O arquivo não contém a chave privada do certificado."
                             : "Chave privada ilegível no arquivo PEM.");
  }
  BioPtr cin = MemoryBio(bytes.data(), bytes.size());
  std::string leaf, others;
  while (X509Ptr cert{PEM_read_bio_X509(cin.get(), nullptr, nullptr, nullptr)}) {
    if (leaf.empty() && X509_check_private_key(cert.get(), key.get()) == 1)
      leaf = CertificatePem(cert.get());
    else
      others += CertificatePem(cert.get());
  }
  ERR_clear_error();
  if (leaf.empty())
    throw CertStoreError("O arquivo não contém o certificado da chave privada.");
  KeyPair pair;
  pair.keyPem = KeyPkcs8(key.get());
  pair.chainPem = leaf + others;
  return pair;
}

}  // namespace

KeyPair::~KeyPair() { OPENSSL_cleanse(keyPem.data(), keyPem.size()); }

KeyPair ReadCertificateFile(std::string_view bytes, std::string_view password) {
  if (LooksLikeDer(bytes)) return ReadPkcs12(bytes, password);
  if (bytes.find("-----BEGIN") != std::string_view::npos) return ReadPem(bytes, password);
  throw CertStoreError("O arquivo não é um certificado PKCS#12 nem PEM.");
}

}  // namespace fisc::certstore
