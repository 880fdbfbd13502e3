// The requests we send and the processed invoices we build, validated
// against the published XSD schemas with xmllint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nfe/doc/dfeProcNFe.h"
#include "support/DocZip.h"
#include "nfe/msg/dfeConsSitNFe.h"
#include "nfe/msg/dfeDistDFeInt.h"
#include "nfe/xml/TGerador.h"
#include "support/Comando.h"
#include "support/PastaTemporaria.h"

namespace fisc {
namespace {

namespace fs = std::filesystem;

const std::string kRef = teste::PastaReferencia();
const std::string kSchemas = kRef + "/schemas";

class ValidacaoXSD : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kSchemas)) GTEST_SKIP() << "no schema folder " << kSchemas;
    if (!teste::TemFerramenta("xmllint")) GTEST_SKIP() << "no xmllint";
  }

  std::string Escrever(const std::string& nome, const std::string& texto) {
    return pasta_.Escrever(nome, texto);
  }

  // Empty when valid, else xmllint's messages.
  std::string Validar(const std::string& xml, const std::string& xsd) {
    const std::string arq = pasta_.Escrever("doc.xml", xml);
    const teste::TResultadoComando r = teste::ExecutarComando(
        "xmllint --noout --schema " + teste::Citado(kSchemas + "/" + xsd) + " " + teste::Citado(arq));
    return r.Status == 0 ? "" : r.Saida + "\n" + xml.substr(0, 2000);
  }

  teste::TPastaTemporaria pasta_{"xsd"};
};

TEST_F(ValidacaoXSD, PedidoDeDistribuicao) {
  struct Caso {
    const char *versao, *xsd, *CNPJCPF, *ultNSU, *NSU, *porque;
  } casos[] = {
      {"1.00", "distdfe_v1.00/distDFeInt_v1.00.xsd", "11222333000181", "16264", "",
       "the version the service class sets"},
      {"1.00", "distdfe_v1.00/distDFeInt_v1.00.xsd", "52998224725", "", "", "CPF, from the start"},
      {"1.00", "distdfe_v1.00/distDFeInt_v1.00.xsd", "11222333000181", "", "7", "a specific NSU"},
      {"1.01", "distdfe_v1.01/distDFeInt_v1.01.xsd", "11222333000181", "2147483647", "",
       "the live layout version"},
      {"1.01", "distdfe_v1.01/distDFeInt_v1.01.xsd", "11222333000181", "", "99", "live, consNSU"},
  };
  for (const Caso& c : casos) {
    TDistDFeInt p;
    p.Versao = c.versao;
    p.tpAmb = taHomologacao;
    p.cUFAutor = 35;
    p.CNPJCPF = c.CNPJCPF;
    p.ultNSU = c.ultNSU;
    p.NSU = c.NSU;
    ASSERT_TRUE(p.GerarXML()) << c.porque;
    EXPECT_EQ(Validar(p.Gerador->ArquivoFormatoXML, c.xsd), "") << c.porque;
  }
}

TEST_F(ValidacaoXSD, PedidoDeConsultaDeSituacao) {
  struct Caso {
    const char *versao, *xsd;
  } casos[] = {
      {"2.01", "conssit_v2.01/consSitNFe_v2.01.xsd"},
      {"3.10", "nfe_v3.10_PL_008i2/consSitNFe_v3.10.xsd"},
      {"4.00", "nfe_v4.00/consSitNFe_v4.00.xsd"},
  };
  for (const Caso& c : casos) {
    TConsSitNFe p;
    p.Versao = c.versao;
    p.tpAmb = taProducao;
    p.chNFe = "35150300822602000124550010009923461099234656";
    ASSERT_TRUE(p.GerarXML()) << c.versao;
    EXPECT_EQ(Validar(p.Gerador->ArquivoFormatoXML, c.xsd), "") << c.versao;
  }
}

// A real processed invoice of each layout: its NFe plus the protocol built
// from a status answer carrying the same protNFe, and from the fields.
TEST_F(ValidacaoXSD, NotaProcessadaMontada) {
  struct Caso {
    const char *arquivo, *versao, *xsd;
  } casos[] = {
      {"nfe/mod55-nfe_v3.10.xml", "3.10", "nfe_v3.10_PL_008i2/procNFe_v3.10.xsd"},
      {"distdfe/docZip_NSU000000000016235_procNFe_v4.00.xml", "4.00", "nfe_v4.00/procNFe_v4.00.xsd"},
      {"nfe/11101284613439000180550010000004881093997017-nfe_v2.00.xml", "2.00",
       "nfe_v2.00/procNFe_v2.00.xsd"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    const std::string nota = teste::LerArquivo(kRef + "/" + c.arquivo);
    ASSERT_FALSE(nota.empty());
    const std::size_t i = nota.find("<protNFe");
    const std::string protNFe = nota.substr(i, nota.find("</protNFe>") + 10 - i);
    auto campo = [&](const std::string& tag) {
      const std::size_t a = protNFe.find("<" + tag + ">") + tag.size() + 2;
      return protNFe.substr(a, protNFe.find("</" + tag + ">") - a);
    };

    // From a status-consultation answer.
    TProcNFe p;
    p.PathNFe = Escrever("nota.xml", nota);
    p.PathRetConsSitNFe = Escrever(
        "sit.xml", "<retConsSitNFe versao=\"" + std::string(c.versao) + "\"><tpAmb>" +
                       campo("tpAmb") + "</tpAmb><verAplic>" + campo("verAplic") +
                       "</verAplic><cStat>100</cStat><xMotivo>" + campo("xMotivo") +
                       "</xMotivo><cUF>35</cUF><chNFe>" + campo("chNFe") + "</chNFe>" + protNFe +
                       "</retConsSitNFe>");
    p.Versao = c.versao;
    ASSERT_TRUE(p.GerarXML()) << testing::PrintToString(p.Gerador->ListaDeAlertas);
    EXPECT_EQ(Validar(p.Gerador->ArquivoFormatoXML, c.xsd), "") << "from the status answer";

    // From the fields.
    TProcNFe q;
    q.PathNFe = p.PathNFe;
    q.Versao = c.versao;
    q.tpAmb = campo("tpAmb") == "1" ? taProducao : taHomologacao;
    q.verAplic = campo("verAplic");
    q.nProt = campo("nProt");
    q.digVal = campo("digVal");
    q.cStat = 100;
    q.xMotivo = campo("xMotivo");
    q.dhRecbto = EncodeDateTime(2015, 3, 27, 16, 50, 50);
    ASSERT_TRUE(q.GerarXML()) << testing::PrintToString(q.Gerador->ListaDeAlertas);
    EXPECT_EQ(Validar(q.Gerador->ArquivoFormatoXML, c.xsd), "") << "from the fields";
  }
}

}  // namespace
}  // namespace fisc
