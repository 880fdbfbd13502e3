#pragma once
// Field readers shared by the parts of the NF-e reader (TNFeR.cpp and
// TNFeRItens.cpp): one line per model field keeps the mapping readable.
// Internal to the reader.
#include <cstddef>
#include <string>
#include <string_view>

#include "nfe/base/Currency.h"
#include "nfe/base/DateTime.h"
#include "nfe/doc/DecodificarTextoXML.h"
#include "nfe/doc/TCampoValor.h"
#include "nfe/doc/TLeitor.h"
#include "nfe/doc/dfeConversao.h"

namespace fisc::nfer {

// Str, Esp, Cur and Flt convert the field's text as rCampo would, without
// the round trip through a TCampoValor (thousands of fields per invoice).
inline std::string Str(const TLeitor& L, std::string_view tag) {
  const std::string_view conteudo = L.rConteudo(tag);
  return conteudo.empty() ? std::string() : DecodificarTextoXML(conteudo);
}
inline std::string Esp(const TLeitor& L, std::string_view tag) {
  return std::string(L.rConteudo(tag));
}
inline int Int(const TLeitor& L, std::string_view tag) { return L.rCampo(tcInt, tag).AsInteger(); }
inline double Flt(const TLeitor& L, TdfeTipoCampo tipo, std::string_view tag) {
  if (tipo != tcDe2 && tipo != tcDe3 && tipo != tcDe4 && tipo != tcDe6 && tipo != tcDe10)
    return L.rCampo(tipo, tag).AsFloat();
  const std::string_view conteudo = L.rConteudo(tag);
  return conteudo.empty() ? 0.0 : TextoParaDecimal(conteudo).value_or(0);
}
// Money as rCampo(...).AsCurrency() gives it: the decimal text rounded to
// four places (read straight from its digits when they fit).
inline Currency Cur(const TLeitor& L, TdfeTipoCampo tipo, std::string_view tag) {
  if (tipo != tcDe2 && tipo != tcDe3 && tipo != tcDe4 && tipo != tcDe6 && tipo != tcDe10)
    return Currency::FromDouble(L.rCampo(tipo, tag).AsFloat());
  const std::string_view conteudo = L.rConteudo(tag);
  return conteudo.empty() ? Currency() : TextoParaCurrency(conteudo);
}
inline TDateTime Dat(const TLeitor& L, TdfeTipoCampo tipo, std::string_view tag) {
  return L.rCampo(tipo, tag).AsDateTime();
}

// A coded field: its text through the enumeration's code table. Unknown or
// absent codes give the table's first value.
template <class E>
E Cod(const TLeitor& L, std::string_view tag) {
  const std::string_view conteudo = L.rConteudo(tag);  // trimmed already
  if (conteudo.find('&') == std::string_view::npos) return DeCodigo<E>(conteudo);
  return DeCodigo<E>(DecodificarTextoXML(conteudo));
}
// A coded field whose text is first taken as a number and written back
// (CSOSN "0101" is 101, tpViaTransp "01" is 1, indTot "1.00" is 1).
template <class E>
E CodNumerico(const TLeitor& L, TdfeTipoCampo tipo, std::string_view tag) {
  return DeCodigo<E>(L.rCampo(tipo, tag).AsString());
}

inline std::string_view Apara(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

inline constexpr std::string_view kInicioItem = "<det nItem=";
inline constexpr std::string_view kFimItem = "</det>";

}  // namespace fisc::nfer
