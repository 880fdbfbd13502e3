// Brazilian date, time and money formats of the DANFE and the
// municipality-name normalisation.
#include "nfe/danfe/DANFEFormatos.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace fisc::DANFE {
namespace {

struct CasoFormato {
  std::string (*f)(TDateTime);
  TDateTime valor;
  const char* esperado;
  const char* why;
};

void VerificaFormatos() {
  const TDateTime momento = EncodeDateTime(2026, 12, 14, 10, 11, 12);
  const CasoFormato casos[] = {
      {DataBR, momento, "14/12/2026", "date only"},
      {DataHoraBR, momento, "14/12/2026 10:11:12", "date and time"},
      {HoraBR, momento, "10:11:12", "time only"},
      {DataBR, EncodeDate(2015, 3, 7), "07/03/2015", "leading zeros"},
      {DataHoraBR, EncodeDate(2015, 3, 7), "07/03/2015 00:00:00", "midnight shows"},
      {DataBR, 0, "", "zero is no date"},
      {DataHoraBR, 0, "", "zero is no date-time"},
      {HoraBR, 0, "00:00:00", "a time of zero is midnight"},
      {DataBR, 1e12, "", "out of range: empty, no error"},
      {HoraBR, std::numeric_limits<double>::quiet_NaN(), "", "NaN: empty, no error"},
  };
  for (const CasoFormato& c : casos) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.f(c.valor), c.esperado);
  }

  struct CasoMoeda {
    double valor;
    const char* esperado;
  };
  const CasoMoeda moedas[] = {
      {1234.56, "R$ 1.234,56"}, {0, "R$ 0,00"},         {0.005, "R$ 0,01"},
      {-0.5, "-R$ 0,50"},       {-0.004, "R$ 0,00"},    {1234567.891, "R$ 1.234.567,89"},
  };
  for (const CasoMoeda& c : moedas) EXPECT_EQ(FormatarMoeda(c.valor), c.esperado) << c.valor;
}

TEST(DANFEFormatos, BrazilianFormatsInTheCLocale) { VerificaFormatos(); }

TEST(DANFEFormatos, BrazilianFormatsUnderABrazilianLocale) {
  // A Qt program sets the C locale from the environment; the output must not
  // change (pt_BR writes "," in printf, which our code never uses).
  const std::string antes = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "pt_BR.utf8") == nullptr &&
      std::setlocale(LC_ALL, "pt_BR.UTF-8") == nullptr)
    GTEST_SKIP() << "pt_BR locale not installed";
  VerificaFormatos();
  std::setlocale(LC_ALL, antes.c_str());
}

TEST(DANFEFormatos, MunicipalityNames) {
  struct Caso {
    const char* entrada;
    const char* esperado;
    const char* why;
  };
  const Caso casos[] = {
      {"São Paulo", "SAO PAULO", "tilde, upper case"},
      {"Mogi-Guaçu", "MOGI-GUACU", "hyphen stays, cedilla"},
      {"Santa Bárbara d'Oeste", "SANTA BARBARA D'OESTE", "apostrophe stays"},
      {"ÀÁÂÃÄÅàáâãäå", "AAAAAAAAAAAA", "every A"},
      {"ÈÉÊËèéêë ÌÍÎÏìíîï", "EEEEEEEE IIIIIIII", "E and I"},
      {"ÑñÒÓÔÕÖòóôõö ÙÚÛÜùúûü", "NNOOOOOOOOOO UUUUUUUU", "N, O and U"},
      {"Yy Ýýÿ", "YY YYY", "Y"},
      {"Nova Friburgo 2", "NOVA FRIBURGO 2", "digits stay"},
      {"S. José (Distrito)", "S. JOSE (DISTRITO)", "other ASCII punctuation is kept"},
      {"Æther ßø€", " THER    ", "other characters above 127: one blank each"},
      {"Tab\tCR\r", "TAB CR ", "control characters become blanks"},
      {"Broken\xC3", "BROKEN ", "a malformed byte becomes a blank"},
      {"", "", "empty"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(NormalizarMunicipio(c.entrada), c.esperado);
  }
}

TEST(DANFEFormatos, TrimAndReplace) {
  EXPECT_EQ(Trim(" \r\n a b \t"), "a b");
  EXPECT_TRUE(EstaEmBranco(" \r\n"));
  EXPECT_EQ(SubstituirTodos("a;b;;c", ";", "\r"), "a\rb\r\rc");
  EXPECT_EQ(SubstituirTodos("aaa", "a", "aa"), "aaaaaa") << "no rescans of the replacement";
}

}  // namespace
}  // namespace fisc::DANFE
