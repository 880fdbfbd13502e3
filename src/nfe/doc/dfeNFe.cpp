#include "nfe/doc/dfeNFe.h"

#include <charconv>
#include <string>
#include <string_view>

#include "nfe/xml/TGerador.h"

namespace fisc {

std::string TInfNFe::VersaoStr() const {
  // Two decimals and a point whatever the locale: this text goes into XML.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Versao(), std::chars_format::fixed, 2);
  std::string s = "versao=\"";
  s.append(buf, r.ec == std::errc() ? r.ptr : buf);
  s += '"';
  return s;
}

std::string TveicProd::CombDescricao() const {
  // Fuel codes of the DENATRAN table, as printed on vehicle invoices.
  static constexpr std::string_view kDescricoes[] = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  int codigo = 0;
  const char* first = tpComb.data();
  const char* last = first + tpComb.size();
  const auto r = std::from_chars(first, last, codigo);
  if (r.ec != std::errc() || r.ptr != last) codigo = 0;  // not a number
  if (codigo >= 1 && codigo <= 18) return std::string(kDescricoes[codigo - 1]);
  return tpComb;
}

// The writers are complete types only here, so the owners' special members
// are defined out of line.
TSignature::TSignature() : Gerador(std::make_unique<TGerador>()) {}
TSignature::~TSignature() = default;
TSignature::TSignature(TSignature&&) noexcept = default;
TSignature& TSignature::operator=(TSignature&&) noexcept = default;

}  // namespace fisc
