// Parametros and InformacoesAdicionais: the status message, the protocol
// and contingency texts by emission form, the authenticity notice and the
// additional-information lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nfe/danfe/DANFETeste.h"
#include "nfe/doc/ChaveContingencia.h"

namespace fisc {
namespace {

using teste::Danfe;
using Muda = std::function<void(Danfe&)>;

const std::string kHom = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";

TEST(Parametros, Mensagem0DecidedInOrder) {
  struct Caso {
    Muda muda;
    std::string esperado;
    const char* why;
  };
  auto hom = [](Danfe& d) { d.nfe.Ide.tpAmb = taHomologacao; };
  const Caso casos[] = {
      {nullptr, "", "authorised, portrait: nothing to say"},
      {hom, kHom + "\n\r", "homologation wins over everything"},
      {[&](Danfe& d) { hom(d); d.nfe.Ide.tpEmis = teOffLine; }, kHom + "\n\r",
       "homologation off-line counts as normal"},
      {[&](Danfe& d) { hom(d); d.nfe.Ide.tpEmis = teSVCAN; },
       kHom + "\n\rNFe em Contingência\n\r", "homologation in contingency"},
      {[&](Danfe& d) { hom(d); d.nfe.Ide.tpEmis = teFSDA; d.nfe.procNFe.cStat = 155; },
       kHom + "\n\rNFe em Contingência - CANCELADA\n\r", "... and cancelled"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teFSDA; d.danfe.NFeCancelada = true; }, "",
       "production contingency: empty even when marked cancelled"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teSVCSP; d.nfe.procNFe.nProt.clear(); }, "",
       "production SVC-SP: empty even without protocol"},
      {[](Danfe& d) { d.danfe.NFeCancelada = true; d.nfe.procNFe.cStat = 110; },
       "NFe Cancelada\n\r", "the setting wins over a denial"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 101; }, "NFe Cancelada\n\r", "cancelled status"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 151; d.nfe.procNFe.nProt.clear(); },
       "NFe sem Autorização de Uso da SEFAZ\n\r", "cancelled status needs a protocol"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 302; }, "NFe denegada pelo Fisco\n\r", "denied"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 0; d.nfe.procNFe.nProt.clear(); },
       "NFe sem Autorização de Uso da SEFAZ\n\r", "bare NFe file"},
      {[](Danfe& d) { d.nfe.procNFe.nProt.clear(); d.danfe.ProtocoloNFe = "123"; }, "",
       "a protocol given by the setting is enough"},
      {[](Danfe& d) { d.nfe.Ide.tpImp = tiSimplificado; }, "EMISSÃO NORMAL\n\r", "simplified"},
      {[](Danfe& d) { d.danfe.MarcaDaguaMSG = "CÓPIA"; }, "CÓPIA", "watermark alone, no break"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 101; d.danfe.MarcaDaguaMSG = "CÓPIA"; },
       "NFe Cancelada\n\rCÓPIA", "message, break, watermark"},
      {[&](Danfe& d) { hom(d); d.nfe.Ide.tpEmis = teSVCAN; d.danfe.MarcaDaguaMSG = std::string(50, 'X'); },
       kHom + "\n\rNFe em Contingência\n\r" + std::string(43, 'X'), "the field keeps 100 characters"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    Danfe d;
    if (c.muda) c.muda(d);
    EXPECT_EQ(d.Texto("Parametros", "Mensagem0"), c.esperado);
  }
}

TEST(Parametros, ProtocolAndContingencyByEmissionForm) {
  struct Caso {
    Muda muda;
    const char* chave;
    bool comId;  // Contingencia_ID holds the contingency key
    const char* descricao;
    std::string valor;
    const char* why;
  };
  const std::string prot = "135150000000001 14/12/2026 10:11:12";
  const std::string chaveCont = "@";  // stands for the formatted contingency key
  const Caso casos[] = {
      {nullptr, "CHAVE DE ACESSO", false, "PROTOCOLO DE AUTORIZAÇÃO DE USO", prot,
       "authorised: number, blank, reception date-time"},
      {[](Danfe& d) { d.nfe.procNFe.nProt.clear(); d.nfe.procNFe.cStat = 0; }, "CHAVE DE ACESSO",
       false, "PROTOCOLO DE AUTORIZAÇÃO DE USO", "NFe sem Autorização de Uso da SEFAZ",
       "bare NFe file"},
      {[](Danfe& d) { d.danfe.ProtocoloNFe = "999 01/01/2027"; }, "CHAVE DE ACESSO", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", "999 01/01/2027", "the setting replaces the file's"},
      {[](Danfe& d) { d.nfe.procNFe.cStat = 101; d.nfe.Ide.tpEmis = teSCAN; }, "CHAVE DE ACESSO",
       false, "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", prot, "cancelled (SCAN like normal)"},
      {[](Danfe& d) { d.danfe.NFeCancelada = true; d.nfe.Ide.tpEmis = teSVCRS; },
       "CHAVE DE ACESSO", false, "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", prot,
       "cancelled by the setting"},
      {[](Danfe& d) { d.nfe.procNFe.dhRecbto = 0; }, "CHAVE DE ACESSO", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135150000000001 ", "no reception time"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teContingencia; }, "CHAVE DE ACESSO", true,
       "DADOS DA NF-E", chaveCont, "paper contingency: the contingency key"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teFSDA; }, "CHAVE DE ACESSO", true, "DADOS DA NF-E",
       chaveCont, "FS-DA"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teDPEC; }, "", false, "PROTOCOLO DE AUTORIZAÇÃO DE USO",
       prot, "DPEC with protocol"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teDPEC; d.nfe.procNFe.nProt.clear(); d.danfe.ProtocoloNFe = "REG 1"; },
       "", false, "NÚMERO DE REGISTRO EPEC", "REG 1", "EPEC registration number"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teDPEC; d.nfe.procNFe.nProt.clear(); }, "", false,
       "NÚMERO DE REGISTRO EPEC", "", "EPEC with nothing"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teOffLine; }, "", false, "", prot, "off-line"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    Danfe d;
    if (c.muda) c.muda(d);
    d.dm.CarregaDadosNFe();
    const TMemTable& p = d.dm.Tabela("Parametros");
    EXPECT_EQ(p.AsString(0, "ChaveAcesso_Descricao"), c.chave);
    EXPECT_EQ(p.AsString(0, "Contingencia_Descricao"), c.descricao);
    const std::string id = c.comId ? NotaUtil::GerarChaveContingencia(d.nfe) : "";
    EXPECT_EQ(p.AsString(0, "Contingencia_ID"), id);
    EXPECT_EQ(p.AsString(0, "Contingencia_Valor"),
              c.valor == chaveCont ? NotaUtil::FormatarChaveContigencia(id) : c.valor);
    // All four start empty: never null, so a template never sees "unset".
    EXPECT_FALSE(p.IsNull(0, "ChaveAcesso_Descricao"));
  }
}

TEST(Parametros, AuthenticityNoticeAndSettings) {
  const std::string aviso =
      "Consulta de autenticidade no portal nacional da NF-e\rwww.nfe.fazenda.gov.br/portal ou no "
      "site da Sefaz autorizadora";
  struct Caso {
    TdfeTipoEmissao tpEmis;
    bool comAviso;
  };
  for (const Caso& c : {Caso{teNormal, true}, Caso{teContingencia, false}, Caso{teFSDA, false},
                        Caso{teSVCAN, true}, Caso{teDPEC, true}, Caso{teOffLine, true}}) {
    Danfe d;
    d.nfe.Ide.tpEmis = c.tpEmis;
    EXPECT_EQ(d.Texto("Parametros", "ConsultaAutenticidade"), c.comAviso ? aviso : "") << c.tpEmis;
  }

  Danfe d;
  d.danfe.EnderecoPortalNacional = "portal.exemplo";
  d.danfe.Usuario = "ANA";
  d.danfe.Fax = "1133334444";
  d.danfe.ImprimirDescPorc = true;
  d.danfe.ImprimirTotalLiquido = false;
  d.danfe.ExibirResumoCanhoto = true;
  d.nfe.Total.ICMSTot.vNF = teste::Cur(1234.5);
  d.dm.CarregaDadosNFe();
  const TMemTable& p = d.dm.Tabela("Parametros");
  EXPECT_NE(p.AsString(0, "ConsultaAutenticidade").find("\rportal.exemplo ou"), std::string::npos);
  EXPECT_EQ(p.AsString(0, "Sistema"), TFiscNFeDANFEClass::kSistemaPadrao) << "default credit";
  EXPECT_EQ(p.AsString(0, "Usuario"), " - ANA");
  EXPECT_EQ(p.AsString(0, "Fax"), " - FAX 1133334444");
  EXPECT_EQ(p.AsString(0, "Desconto"), "%");
  EXPECT_EQ(p.AsString(0, "TotalLiquido"), "TOTAL");
  EXPECT_EQ(p.AsString(0, "ResumoCanhoto"),
            "Emissão: 20/01/2015  Dest/Reme: CLIENTE SA  Valor Total: 1.234,50");
  EXPECT_TRUE(p.IsNull(0, "Imagem")) << "no logo";
  EXPECT_TRUE(p.IsNull(0, "LogoCarregado"));
  EXPECT_EQ(p.Valor(0, "QtdeItens").Integer, 1);

  d.danfe.Logo = "não é um arquivo";
  d.danfe.ExibirResumoCanhoto_Texto = "texto fixo";
  d.dm.CarregaDadosNFe();
  EXPECT_EQ(p.AsString(0, "ResumoCanhoto"), "texto fixo");
  EXPECT_EQ(p.Valor(0, "LogoCarregado").Text, "não é um arquivo") << "the image data itself";
}

TEST(InformacoesAdicionais, ObsLines) {
  struct Caso {
    Muda muda;
    std::string obs;
    const char* why;
  };
  const std::string contingencia =
      "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\nDATA/HORA INÍCIO:  \r\n"
      "MOTIVO CONTINGÊNCIA:  \r\n";
  const Caso casos[] = {
      {nullptr, "", "nothing"},
      {[](Danfe& d) { d.nfe.InfAdic.infCpl = "PEDIDO 1;ENTREGA RUA X"; },
       "PEDIDO 1\r\nENTREGA RUA X\r\n", "two texts joined by ';' are two lines"},
      {[](Danfe& d) { d.nfe.InfAdic.infCpl = " a ; b"; }, " a \r\n b\r\n", "pieces untrimmed"},
      {[](Danfe& d) { d.nfe.InfAdic.infCpl = "a;;b"; }, "a\r\n\r\nb\r\n", "empty piece: empty line"},
      {[](Danfe& d) {
         auto& f = d.nfe.InfAdic.obsFisco.Add();
         f.xCampo = "F";
         f.xTexto = "1";
         d.nfe.InfAdic.infAdFisco = "FISCO";
         auto& c = d.nfe.InfAdic.obsCont.Add();
         c.xCampo = "C";
         c.xTexto = "2";
         d.nfe.InfAdic.infCpl = "CPL";
       },
       "F: 1\r\nFISCO\r\nC: 2\r\nCPL\r\n", "fiscal notes first, then the taxpayer's"},
      {[](Danfe& d) { d.nfe.InfAdic.infAdFisco = "FISCO"; }, "FISCO\r\n\r\n",
       "the fiscal part always ends with ';'"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teSVCAN; },
       "EMITIDA EM CONTINGÊNCIA SVC-AN - AUTORIZADA PELA SEFAZ VIRTUAL DE CONTINGÊNCIA DO AMBIENTE NACIONAL\r\n"
       "DATA/HORA INÍCIO:  \r\nMOTIVO CONTINGÊNCIA:  \r\n",
       "contingency text alone"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teSVCRS; d.nfe.Ide.xJust = "SEFAZ FORA"; },
       "EMITIDA EM CONTINGÊNCIA SVC-RS - AUTORIZADA PELA SEFAZ VIRTUAL DE CONTINGÊNCIA DO RIO GRANDE DO SUL\r\n"
       "DATA/HORA INÍCIO:  \r\nMOTIVO CONTINGÊNCIA: SEFAZ FORA\r\n",
       "SVC-RS"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teFSDA; d.nfe.InfAdic.infCpl = "CPL"; },
       "CPL\r\n" + contingencia, "contingency text after the notes"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teOffLine; d.nfe.InfAdic.infCpl = "CPL"; }, "CPL\r\n",
       "off-line: no contingency text"},
      {[](Danfe& d) {
         d.nfe.Ide.tpEmis = teDPEC;
         d.nfe.Ide.dhCont = EncodeDateTime(2015, 1, 20, 8, 0, 0);
         d.nfe.Ide.xJust = "SEFAZ FORA";
       },
       "DANFE IMPRESSO EM CONTINGÊNCIA - EPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO "
       "BRASIL\r\nDATA/HORA INÍCIO: 20/01/2015 08:00:00\r\nMOTIVO CONTINGÊNCIA: SEFAZ FORA\r\n",
       "EPEC (the old DPEC's form code): three lines"},
      {[](Danfe& d) { d.nfe.Ide.tpEmis = teDPEC; },
       "DANFE IMPRESSO EM CONTINGÊNCIA - EPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO "
       "BRASIL\r\nDATA/HORA INÍCIO:  \r\nMOTIVO CONTINGÊNCIA:  \r\n",
       "EPEC without start or reason: a blank each"},
      {[](Danfe& d) { d.nfe.InfAdic.infCpl = "   "; }, "", "blank text: no lines"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.why);
    Danfe d;
    if (c.muda) c.muda(d);
    EXPECT_EQ(d.Texto("InformacoesAdicionais", "OBS"), c.obs);
    EXPECT_EQ(d.dm.Tabela("InformacoesAdicionais").Valor(0, "LinhasOBS").Integer, c.obs.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace fisc
