#include <cstdio>
#include <ctime>
#include <istream>
#include <ostream>
#include <string>

#include "nfe/ws/TCertificadosConf.h"

namespace fisc {
namespace {

std::string Dia(std::time_t utc) {
  std::tm tm{};
  gmtime_r(&utc, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buf;
}

}  // namespace

std::optional<std::string> SelecionarNoTerminal(
    const std::vector<certstore::StoredCertificate>& certificados, std::string_view titulo,
    std::string_view texto, std::istream& in, std::ostream& out) {
  out << titulo << "\n" << texto << "\n\n";
  if (certificados.empty()) {
    out << "Nenhum certificado no repositório.\n";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < certificados.size(); ++i) {
    const auto& c = certificados[i];
    out << "  " << (i + 1) << ") " << c.subject << "\n     série " << c.serial << ", válido até "
        << Dia(c.validTo) << (c.kind == certstore::KeyKind::Token ? ", token" : "") << "\n";
  }
  out << "\nNúmero (vazio para nenhum): " << std::flush;
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  std::size_t pos = 0;
  unsigned long n = 0;
  try {
    n = std::stoul(line, &pos);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (n == 0 || n > certificados.size()) return std::nullopt;
  return certificados[n - 1].serial;
}

}  // namespace fisc
