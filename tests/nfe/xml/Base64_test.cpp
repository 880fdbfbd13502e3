// Base64 decoding of docZip texts: characters outside the alphabet are
// skipped wherever they stand, and short final groups still yield bytes.
#include "nfe/xml/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/DocZip.h"

namespace fisc {
namespace {

TEST(Base64, DecodificaCasosDeBorda) {
  struct Caso {
    const char* texto;
    std::string esperado;
    const char* porque;
  } casos[] = {
      {"", "", "nothing in, nothing out"},
      {"TWFu", "Man", "one full group"},
      {"TWE=", "Ma", "three characters give two bytes"},
      {"TQ==", "M", "two characters give one byte"},
      {"TWE", "Ma", "padding is optional"},
      {"TQ", "M", "padding is optional"},
      {"TWFuT", "Man", "a lone final character yields nothing"},
      {"TW\r\nFu", "Man", "a line break inside a group"},
      {"  TWFu\n", "Man", "blanks around"},
      {"T=W=F=u", "Man", "padding in the middle is skipped, not an end"},
      {"TQ==TQ==", "M\x04\xD0", "'=' does not end the text: the groups run on"},
      {"T\xC3\xA9WFu", "Man", "non-ASCII bytes are skipped"},
      {"////", "\xFF\xFF\xFF", "the last two letters of the alphabet"},
      {"++++", "\xFB\xEF\xBE", "the last two letters of the alphabet"},
      {"AAAA", std::string(3, '\0'), "zero bytes survive"},
  };
  for (const Caso& c : casos) EXPECT_EQ(DecodificarBase64(c.texto), c.esperado) << c.porque;
}

// Random data, encoded by the test's own encoder and broken into lines of
// every width: the fast four-at-a-time path and the slow path must agree
// wherever a break falls.
TEST(Base64, IdaEVoltaComQuebrasEmQualquerPosicao) {
  std::mt19937 rng(12345);
  for (std::size_t tamanho : {0u, 1u, 2u, 3u, 4u, 5u, 47u, 48u, 49u, 1000u}) {
    std::string dados(tamanho, '\0');
    for (char& c : dados) c = static_cast<char>(rng() & 0xFF);
    for (std::size_t linha : {0u, 1u, 2u, 3u, 5u, 7u, 64u, 76u}) {
      EXPECT_EQ(DecodificarBase64(teste::Base64(dados, linha)), dados)
          << "tamanho " << tamanho << ", linha " << linha;
    }
  }
}

TEST(Base64, AcrescentaAoQueJaExiste) {
  std::string s = "ab";
  DecodificarBase64("TWFu", s);
  EXPECT_EQ(s, "abMan");
}

}  // namespace
}  // namespace fisc
