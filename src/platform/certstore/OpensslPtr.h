#pragma once
// Owning pointers for the OpenSSL objects the store handles, and the text of
// OpenSSL's last error (never holding secrets: OpenSSL does not put keys or
// passwords in its error queue).
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace fisc::certstore {

template <auto Free>
struct OsslDeleter {
  template <class T>
  void operator()(T* p) const { Free(p); }
};

using BioPtr = std::unique_ptr<BIO, OsslDeleter<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;

inline void FreeX509Stack(STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OsslDeleter<FreeX509Stack>>;

inline void FreeOpensslBytes(unsigned char* p) { OPENSSL_free(p); }
using OsslBytesPtr = std::unique_ptr<unsigned char, OsslDeleter<FreeOpensslBytes>>;

// A read-only memory BIO over `data` (borrowed for the BIO's life).
BioPtr MemoryBio(const void* data, std::size_t size);

// Everything written into a memory BIO.
std::string BioText(BIO* bio);

// The earliest error of OpenSSL's queue as text, and clears the queue.
std::string TakeOpensslError();

// PEM text of a certificate.
std::string CertificatePem(X509* cert);

}  // namespace fisc::certstore
