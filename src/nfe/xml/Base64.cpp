#include "nfe/xml/Base64.h"

#include <array>
#include <cstdint>

namespace fisc {

namespace {

constexpr uint8_t kFora = 0xFF;  // not in the alphabet: skipped

constexpr std::array<uint8_t, 256> MontarTabela() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kFora;
  constexpr std::string_view alfabeto =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alfabeto.size(); ++i)
    t[static_cast<unsigned char>(alfabeto[i])] = static_cast<uint8_t>(i);
  return t;
}

constexpr std::array<uint8_t, 256> kTabela = MontarTabela();

}  // namespace

void DecodificarBase64(std::string_view texto, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const auto* const fim = p + texto.size();

  // Written through a raw pointer into space made once: the output is at
  // most three bytes per four characters.
  const std::size_t inicio = saida.size();
  saida.resize(inicio + texto.size() / 4 * 3 + 3);
  auto* o = reinterpret_cast<unsigned char*>(saida.data()) + inicio;

  uint32_t acumulado = 0;
  int juntos = 0;  // characters in acumulado (0..3)
  while (p < fim) {
    // Fast path: four alphabet characters in a row, the usual case between
    // line breaks.
    if (juntos == 0) {
      while (fim - p >= 4) {
        const uint32_t a = kTabela[p[0]], b = kTabela[p[1]], c = kTabela[p[2]], d = kTabela[p[3]];
        if ((a | b | c | d) & 0x80u) break;
        const uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
        o += 3;
        p += 4;
      }
      if (p >= fim) break;
    }
    const uint8_t v = kTabela[*p++];
    if (v == kFora) continue;
    acumulado = acumulado << 6 | v;
    if (++juntos == 4) {
      o[0] = static_cast<unsigned char>(acumulado >> 16);
      o[1] = static_cast<unsigned char>(acumulado >> 8);
      o[2] = static_cast<unsigned char>(acumulado);
      o += 3;
      acumulado = 0;
      juntos = 0;
    }
  }
  if (juntos == 2) {
    *o++ = static_cast<unsigned char>(acumulado >> 4);
  } else if (juntos == 3) {
    *o++ = static_cast<unsigned char>(acumulado >> 10);
    *o++ = static_cast<unsigned char>(acumulado >> 2);
  }
  saida.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(saida.data())));
}

std::string DecodificarBase64(std::string_view texto) {
  std::string s;
  DecodificarBase64(texto, s);
  return s;
}

}  // namespace fisc
