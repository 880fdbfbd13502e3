#include "nfe/ws/TextoSOAP.h"

#include <gtest/gtest.h>

using fisc::DecodeXmlText;
using fisc::ExtractElementText;

TEST(DecodeXmlText, EscapedResultBecomesXmlAndLettersSurvive) {
  const struct {
    const char* entrada;
    const char* saida;
  } casos[] = {
      {"&lt;retConsSitNFe versao=&quot;4.00&quot;&gt;", "<retConsSitNFe versao=\"4.00\">"},
      {"&amp;lt;x&amp;gt;", "<x>"},  // escaped twice: "&amp;" goes first
      {"Servi&ccedil;o n&atilde;o &Eacute; &apos;p&uacute;blico&#39;", "Serviço não É 'público'"},
      {"já em UTF-8: ção", "já em UTF-8: ção"},
      {"&amp;ccedil;", "ç"},
      {"sem entidades", "sem entidades"},
      {"&desconhecida; &", "&desconhecida; &"},
  };
  for (const auto& c : casos) EXPECT_EQ(DecodeXmlText(c.entrada), c.saida) << c.entrada;
}

TEST(ExtractElementText, CaseInsensitivePrefixedAndAbsent) {
  EXPECT_EQ(ExtractElementText("<a><NFECONSULTANF2RESULT x=\"1\"><ret/></NfeConsultaNF2Result></a>",
                               "nfeConsultaNF2Result"),
            "<ret/>");
  EXPECT_EQ(ExtractElementText("<ns2:nfeResultMsg><r>1</r></ns2:nfeResultMsg>", "nfeResultMsg"),
            "<r>1</r>");
  EXPECT_EQ(ExtractElementText("<a>nada</a>", "nfeResultMsg"), "");
  EXPECT_EQ(ExtractElementText("<nfeResultMsg>sem fim", "nfeResultMsg"), "");
  EXPECT_EQ(ExtractElementText("<nfeResultMsg></nfeResultMsg>", "nfeResultMsg"), "");
}
