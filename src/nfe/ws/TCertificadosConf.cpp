#include "nfe/ws/TCertificadosConf.h"

#include "nfe/base/EFiscNFeException.h"
#include "nfe/base/TrimBlanks.h"
#include "platform/host/PathUtil.h"

namespace fisc {

void TCertificadosConf::SetNumeroSerie(std::string_view value) {
  // Serial numbers are hexadecimal; users copy them from certificate
  // dialogs with blanks between byte pairs and in either case.
  std::string s;
  s.reserve(value.size());
  for (char c : value) {
    if (c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    s += c;
  }
  FNumeroSerie = TrimBlanks(s);
}

void TCertificadosConf::GetCertificado() {
  if (!FLoadedSerial.empty() && FLoadedSerial == FNumeroSerie) return;
  if (IsBlank(FNumeroSerie))
    throw EFiscNFeException("Número de Série do Certificado Digital não especificado !");
  throw EFiscNFeException(
      "Acesso ao repositório de certificados digitais não disponível nesta versão.");
}

TDateTime TCertificadosConf::DataVenc() {
  if (FNumeroSerie.empty()) return 0;
  if (FDataVenc == 0) GetCertificado();
  return FDataVenc;
}

std::string TCertificadosConf::SubjectName() {
  if (FNumeroSerie.empty()) return {};
  if (FSubjectName.empty()) GetCertificado();
  return FSubjectName;
}

std::string TCertificadosConf::CNPJ() {
  if (FNumeroSerie.empty()) return {};
  if (FCNPJ.empty()) GetCertificado();
  return FCNPJ;
}

}  // namespace fisc
