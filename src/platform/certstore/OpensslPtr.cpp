#include "platform/certstore/OpensslPtr.h"

#include <openssl/pem.h>

#include <limits>

#include "platform/certstore/CertificateStore.h"

namespace fisc::certstore {

BioPtr MemoryBio(const void* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw CertStoreError("Arquivo grande demais para um certificado.");
  BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
  if (!bio) throw CertStoreError("Sem memória para ler o certificado.");
  return bio;
}

std::string BioText(BIO* bio) {
  char* p = nullptr;
  long n = BIO_get_mem_data(bio, &p);
  return n > 0 ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

std::string TakeOpensslError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "erro desconhecido do OpenSSL";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

std::string CertificatePem(X509* cert) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), cert) != 1)
    throw CertStoreError("Não foi possível gravar o certificado em PEM: " + TakeOpensslError());
  return BioText(out.get());
}

}  // namespace fisc::certstore
