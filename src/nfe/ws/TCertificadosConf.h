#pragma once
// Which digital certificate authenticates the company, and what is read from
// it (validity end, subject, CNPJ).
//
// The certificate store itself is not reachable in this build: the values
// read from a certificate are cached here and stay empty until a lookup
// fills them. A read that would need a lookup (a serial number is set and
// the cache is empty) raises EFiscNFeException, as a failed lookup would.
#include <string>
#include <string_view>

#include "nfe/base/DateTime.h"

namespace fisc {

class TConfiguracoes;

class TCertificadosConf {
 public:
  explicit TCertificadosConf(TConfiguracoes& owner) : FOwner(owner) {}
  TCertificadosConf(const TCertificadosConf&) = delete;
  TCertificadosConf& operator=(const TCertificadosConf&) = delete;

  TConfiguracoes& Owner() const { return FOwner; }
  static constexpr std::string_view Name() { return "CertificadosConf"; }

  // Serial number to look for. Stored and read without any blank, trimmed
  // and in upper case, so " 5a 3f " and "5A3F" name the same certificate.
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(std::string_view value);

  // 0 / empty while NumeroSerie is empty (no lookup then); otherwise the
  // value cached from the loaded certificate, looked up when the cache is
  // empty (GetCertificado, whose errors propagate).
  TDateTime DataVenc();
  std::string SubjectName();
  std::string CNPJ();

  std::string Senha;  // PIN of a key held on a hardware device; empty: none

  // Loads the certificate named by NumeroSerie unless it is the one already
  // loaded. Raises EFiscNFeException "Número de Série do Certificado Digital
  // não especificado !" for a blank serial number, and, in this build, a
  // message saying that the certificate store is not available otherwise.
  void GetCertificado();

 private:
  TConfiguracoes& FOwner;
  std::string FNumeroSerie;
  // Caches of the loaded certificate; kept when NumeroSerie changes until a
  // new lookup replaces them.
  std::string FLoadedSerial;
  TDateTime FDataVenc = 0;
  std::string FSubjectName;
  std::string FCNPJ;
};

}  // namespace fisc
