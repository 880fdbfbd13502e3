// The NFC-e QR Code text (version 1) and the states' consultation pages.
#include "nfe/doc/NotaUtilNFCe.h"

#include <gtest/gtest.h>

#include <string>

namespace fisc {
namespace {

// Hashes below were computed with an independent SHA-1 (Python hashlib)
// over the parameter text followed by the CSC.
TEST(NotaUtilNFCe, QRCodeTextVersion1) {
  const std::string chave = "35150111222333000181650010000000011000000013";
  // 20/01/2015 falls in São Paulo's summer time: offset -02:00.
  const TDateTime dhEmi = EncodeDateTime(2015, 1, 20, 15, 35, 0);
  const std::string url = NotaUtil::GetURLQRCode(
      35, taProducao, "NFe" + chave, "12345678909", dhEmi, Currency::FromRaw(12345600),
      Currency::FromRaw(100), "abc+/==", "42", "CSC-SECRETO");
  EXPECT_EQ(url,
            "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?"
            "chNFe=35150111222333000181650010000000011000000013&nVersao=100&tpAmb=1"
            "&cDest=12345678909&dhEmi=323031352d30312d32305431353a33353a30302d30323a3030"
            "&vNF=1234.56&vICMS=0.01&digVal=6162632b2f3d3d&cIdToken=000042"
            "&cHashQRCode=60F87369BEB27BC4829086E124EBF054A89BA38C");
  EXPECT_EQ(url.find("CSC-SECRETO"), std::string::npos) << "the CSC never appears";

  // The published example of Paraná (homologation, no recipient), with a
  // made-up CSC.
  const std::string pr = NotaUtil::GetURLQRCode(
      41, taHomologacao, "41170410422724000187650010000005101000010235", "",
      EncodeDateTime(2017, 4, 12, 17, 14, 7), Currency::FromRaw(15000000), Currency(),
      "EC5AYJ33rGCa1gJuygemL3uPBkI=", "000001", "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(pr,
            "http://www.dfeportal.fazenda.pr.gov.br/dfe-portal/rest/servico/consultaNFCe?"
            "chNFe=41170410422724000187650010000005101000010235&nVersao=100&tpAmb=2"
            "&dhEmi=323031372d30342d31325431373a31343a30372d30333a3030&vNF=1500.00&vICMS=0.00"
            "&digVal=45433541594a33337247436131674a757967656d4c337550426b493d&cIdToken=000001"
            "&cHashQRCode=292C9C58885EC12BFC22CC8D2B03946A04024FD6");
}

TEST(NotaUtilNFCe, PartsOfTheText) {
  auto url = [](int cUF, Currency vNF, std::string_view idToken) {
    return NotaUtil::GetURLQRCode(cUF, taProducao, "1", "", EncodeDate(2015, 6, 1), vNF, Currency(),
                                  "", idToken, "");
  };
  struct Caso {
    std::string texto;
    std::string trecho;
    const char* why;
  };
  const Caso casos[] = {
      {url(35, Currency::FromRaw(12345650), "1"), "&vNF=1234.57&", "half a cent rounds up"},
      {url(35, Currency::FromRaw(12345649), "1"), "&vNF=1234.56&", "below half rounds down"},
      {url(35, Currency::FromRaw(-5000), "1"), "&vNF=-0.50&", "negative"},
      {url(35, Currency(), "ABC"), "&cIdToken=ABC&", "a non-numeric id stays as given"},
      {url(35, Currency(), "1234567"), "&cIdToken=1234567&", "a long id is not cut"},
      {url(33, Currency(), "1"), "QRCode?chNFe=", "an address ending in '?' gets no second one"},
      {url(99, Currency(), "1"), "?chNFe=1&", "unknown state: no address"},
      {url(35, Currency(), "1"), "&tpAmb=1&dhEmi=", "no recipient: no cDest"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    EXPECT_NE(c.texto.find(c.trecho), std::string::npos) << c.texto;
  }
  EXPECT_EQ(url(99, Currency(), "1").substr(0, 7), "?chNFe=");
}

TEST(NotaUtilNFCe, ConsultationPagesAreSettings) {
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(35, taProducao),
            "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(35, taHomologacao),
            "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(43, taProducao), "www.sefaz.rs.gov.br/nfce/consulta");
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(0, taProducao), "") << "no state";

  TEnderecosNFCe e;
  e.SetURLConsulta("RS", taProducao, "nova.rs/consulta");
  e.SetURLQRCode("RS", taProducao, "nova.rs/qr");
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(43, taProducao, e), "nova.rs/consulta");
  EXPECT_EQ(NotaUtil::GetURLConsultaNFCe(43, taHomologacao, e), "www.sefaz.rs.gov.br/nfce/consulta");
  EXPECT_EQ(NotaUtil::GetURLQRCode(43, taProducao, "1", "", 0, {}, {}, "", "1", "", e).substr(0, 17),
            "nova.rs/qr?chNFe=");
  EXPECT_EQ(TEnderecosNFCe::Padrao().URLConsulta("RS", taProducao), "www.sefaz.rs.gov.br/nfce/consulta")
      << "the defaults do not change";
}

}  // namespace
}  // namespace fisc
