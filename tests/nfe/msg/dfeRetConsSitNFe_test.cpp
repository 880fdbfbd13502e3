// Reading retConsSitNFe: which parts each status fills, the events with
// their registrations, and that nothing ever escapes as an exception.
#include "nfe/msg/dfeRetConsSitNFe.h"

#include <gtest/gtest.h>

#include <string>

namespace fisc {
namespace {

const char* const kChave = "35150311222333000181550010000000121000000127";

std::string Resposta(int cStat, const std::string& partes) {
  return "<retConsSitNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
         "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>" +
         std::to_string(cStat) +
         "</cStat><xMotivo>Motivo</xMotivo><cUF>35</cUF><dhRecbto>2015-03-28T11:00:00-03:00"
         "</dhRecbto><chNFe>" + kChave + "</chNFe>" + partes + "</retConsSitNFe>";
}

const std::string kProtNFe =
    std::string("<protNFe versao=\"3.10\"><infProt Id=\"ID135150000000002\"><tpAmb>2</tpAmb>"
                "<verAplic>SP_NFE_PL_008i2</verAplic><chNFe>") +
    kChave +
    "</chNFe><dhRecbto>2015-03-27T10:00:00-03:00</dhRecbto><nProt>135150000000002</nProt>"
    "<digVal>dig=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
    "</infProt></protNFe>";

const std::string kRetCanc =
    std::string("<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135150000000099\"><tpAmb>2</tpAmb>"
                "<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat>"
                "<xMotivo>Cancelamento homologado</xMotivo><cUF>35</cUF><chNFe>") +
    kChave + "</chNFe><dhRecbto>2015-03-29T08:00:00-03:00</dhRecbto><nProt>135150000000099</nProt>"
             "</infCanc></retCancNFe>";

// A processed event with its registration; the registration names the
// recipient by CNPJDest or CPFDest.
std::string ProcEvento(const std::string& tpEvento, int seq, const std::string& dest,
                       const std::string& det = "") {
  return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID" + tpEvento +
         kChave + "0" + std::to_string(seq) + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
         "<CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
         "</chNFe><dhEvento>2015-03-29T07:59:00-03:00</dhEvento><tpEvento>" + tpEvento +
         "</tpEvento><nSeqEvento>" + std::to_string(seq) +
         "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" + det +
         "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID13515000000010" +
         std::to_string(seq) + "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + kChave +
         "</chNFe><tpEvento>" + tpEvento + "</tpEvento><xEvento>X</xEvento><nSeqEvento>" +
         std::to_string(seq) + "</nSeqEvento>" + dest +
         "<dhRegEvento>2015-03-29T08:00:00-03:00</dhRegEvento><nProt>13515000000010" +
         std::to_string(seq) + "</nProt></infEvento></retEvento></procEventoNFe>";
}

TEST(TRetConsSitNFe, CamposDoTopo) {
  TRetConsSitNFe r;
  r.Leitor.SetArquivo("<soap:Envelope><soap:Body><nfeConsultaNF2Result>" + Resposta(217, "") +
                      "</nfeConsultaNF2Result></soap:Body></soap:Envelope>");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "3.10");
  EXPECT_EQ(r.tpAmb, taHomologacao);
  EXPECT_EQ(r.verAplic, "SP_NFE_PL_008i2");
  EXPECT_EQ(r.cStat, 217);
  EXPECT_EQ(r.xMotivo, "Motivo");
  EXPECT_EQ(r.cUF, 35);
  EXPECT_EQ(r.dhRecbto, EncodeDateTime(2015, 3, 28, 11, 0, 0));
  EXPECT_EQ(r.chNfe, kChave);
  EXPECT_EQ(r.protNFe.cStat, 0) << "not found: only the top fields";
  EXPECT_TRUE(r.protNFe.nProt.empty());
  EXPECT_EQ(r.retCancNFe.cStat, 0);
  EXPECT_EQ(r.procEventoNFe.Count(), 0);
}

TEST(TRetConsSitNFe, PartesPreenchidasPorStatus) {
  struct Caso {
    int cStat;
    std::string partes;
    bool protocolo, cancelamento;
    const char* porque;
  } casos[] = {
      {100, kProtNFe, true, false, "authorized"},
      {101, kProtNFe + kRetCanc, true, true, "cancelled in the older layout: both"},
      {151, kProtNFe + kRetCanc, true, true, "cancelled out of time"},
      {110, kProtNFe, true, false, "denied"},
      {302, kProtNFe, true, false, "denied, recipient"},
      {100, kRetCanc, false, false, "an infCanc under another status is not read"},
      {217, kProtNFe + kRetCanc, false, false, "a status without protocol reads neither"},
      {101, kRetCanc, false, true, "cancelled without protNFe"},
  };
  for (const Caso& c : casos) {
    TRetConsSitNFe r;
    r.Leitor.SetArquivo(Resposta(c.cStat, c.partes));
    ASSERT_TRUE(r.LerXml()) << c.porque;
    EXPECT_EQ(!r.protNFe.nProt.empty(), c.protocolo) << c.porque;
    EXPECT_EQ(r.retCancNFe.cStat != 0, c.cancelamento) << c.porque;
    if (c.protocolo) {
      const TProcNFe& p = r.protNFe;
      EXPECT_EQ(p.tpAmb, taHomologacao);
      EXPECT_EQ(p.verAplic, "SP_NFE_PL_008i2");
      EXPECT_EQ(p.chNFe, kChave);
      EXPECT_EQ(p.dhRecbto, EncodeDateTime(2015, 3, 27, 10, 0, 0));
      EXPECT_EQ(p.nProt, "135150000000002");
      EXPECT_EQ(p.digVal, "dig=");
      EXPECT_EQ(p.cStat, 100);
      EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
    }
    if (c.cancelamento) {
      const TRetCancNFe& k = r.retCancNFe;
      EXPECT_EQ(k.tpAmb, taHomologacao);
      EXPECT_EQ(k.verAplic, "SP_NFE_PL_006");
      EXPECT_EQ(k.cStat, 101);
      EXPECT_EQ(k.xMotivo, "Cancelamento homologado");
      EXPECT_EQ(k.cUF, 35);
      EXPECT_EQ(k.chNFE, kChave);
      EXPECT_EQ(k.dhRecbto, EncodeDateTime(2015, 3, 29, 8, 0, 0));
      EXPECT_EQ(k.nProt, "135150000000099");
    }
  }
}

TEST(TRetConsSitNFe, ProtocoloDeLeiauteAntigoSemProtNFe) {
  // Layout 1.07 put infProt straight under the root.
  TRetConsSitNFe r;
  r.Leitor.SetArquivo(
      "<retConsSitNFe versao=\"1.07\"><infProt><tpAmb>1</tpAmb><verAplic>SP</verAplic>"
      "<cStat>100</cStat><xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>1</chNFe>"
      "<dhRecbto>2009-06-30T11:15:13</dhRecbto><nProt>135090009512299</nProt>"
      "<digVal>d=</digVal></infProt></retConsSitNFe>");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 100);
  EXPECT_EQ(r.protNFe.nProt, "135090009512299");
  EXPECT_EQ(r.protNFe.tpAmb, taProducao);
}

TEST(TRetConsSitNFe, EventosEmOrdemComSeusRegistros) {
  const std::string cce =
      ProcEvento("110110", 1, "<CPFDest>52998224725</CPFDest>",
                 "<descEvento>Carta de Correcao</descEvento><xCorrecao>Peso 10 kg</xCorrecao>");
  const std::string canc =
      ProcEvento("110111", 2, "<CNPJDest>99888777000166</CNPJDest>",
                 "<descEvento>Cancelamento</descEvento><nProt>135150000000002</nProt>"
                 "<xJust>Erro de digitacao</xJust>");
  TRetConsSitNFe r;
  r.Leitor.SetArquivo(Resposta(101, kProtNFe + cce + canc));
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.procEventoNFe.Count(), 2);

  const TRetEventoNFe& a = r.procEventoNFe[0].RetEventoNFe;
  EXPECT_EQ(a.XML, cce);
  EXPECT_EQ(a.InfEvento.id, std::string("ID110110") + kChave + "01");
  EXPECT_EQ(a.InfEvento.tpEvento, teCCe);
  EXPECT_EQ(a.InfEvento.versaoEvento, "1") << "verEvento 1.00 read as a number";
  EXPECT_EQ(a.InfEvento.detEvento.xCorrecao, "Peso 10 kg");
  EXPECT_EQ(a.InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe) << "absent: the fixed text";
  ASSERT_EQ(a.retEvento.Count(), 1);
  EXPECT_EQ(a.retEvento[0].RetInfEvento.CNPJDest, "52998224725") << "CPFDest when no CNPJDest";
  EXPECT_EQ(a.retEvento[0].RetInfEvento.nProt, "135150000000101");

  const TRetEventoNFe& b = r.procEventoNFe[1].RetEventoNFe;
  EXPECT_EQ(b.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(b.InfEvento.nSeqEvento, 2);
  EXPECT_EQ(b.InfEvento.detEvento.nProt, "135150000000002");
  EXPECT_EQ(b.InfEvento.detEvento.xJust, "Erro de digitacao");
  EXPECT_EQ(b.versao, "1.00");
  EXPECT_EQ(b.cStat, 135);
  ASSERT_EQ(b.retEvento.Count(), 1);
  const TRetInfEvento& reg = b.retEvento[0].RetInfEvento;
  EXPECT_EQ(reg.Id, "ID135150000000102");
  EXPECT_EQ(reg.CNPJDest, "99888777000166");
  EXPECT_EQ(reg.tpEvento, teCancelamento);
  EXPECT_EQ(reg.dhRegEvento, EncodeDateTime(2015, 3, 29, 8, 0, 0));
  EXPECT_EQ(reg.XML.rfind("<infEvento Id=\"ID135150000000102\">", 0), 0u);
}

TEST(TRetConsSitNFe, NuncaLancaExcecao) {
  struct Caso {
    std::string texto;
    bool resultado;
    const char* porque;
  } casos[] = {
      {"", false, "empty"},
      {"<retConsSitNFe", false, "no element"},
      {"<retConsSitNFe><cStat>100</cStat><dhRecbto>ontem</dhRecbto></retConsSitNFe>", false,
       "a malformed date ends the reading"},
      {Resposta(100, "<protNFe><infProt><dhRecbto>2015-13-45T99:00:00</dhRecbto></infProt></protNFe>"),
       false, "a malformed date in the protocol"},
  };
  for (const Caso& c : casos) {
    TRetConsSitNFe r;
    r.Leitor.SetArquivo(c.texto);
    bool ok = true;
    EXPECT_NO_THROW(ok = r.LerXml()) << c.porque;
    EXPECT_EQ(ok, c.resultado) << c.porque;
  }
  // What was read before the error stays.
  TRetConsSitNFe r;
  r.Leitor.SetArquivo(casos[3].texto);
  r.LerXml();
  EXPECT_EQ(r.cStat, 100);
  EXPECT_EQ(r.chNfe, kChave);
}

TEST(TRetEventoNFe, LoteDeEventosESemRegistro) {
  TRetEventoNFe lote;
  lote.Leitor.SetArquivo(
      "<retEnvEvento versao=\"1.00\"><idLote>42</idLote><tpAmb>1</tpAmb><verAplic>AN</verAplic>"
      "<cOrgao>91</cOrgao><cStat>128</cStat><xMotivo>Lote processado</xMotivo>"
      "<retEvento versao=\"1.00\"><infEvento><cStat>573</cStat><chNFePend>1</chNFePend>"
      "<chNFePend>2</chNFePend></infEvento></retEvento>"
      "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat></infEvento></retEvento>"
      "</retEnvEvento>");
  EXPECT_TRUE(lote.LerXml());
  EXPECT_EQ(lote.idLote, 42);
  EXPECT_EQ(lote.cStat, 128) << "the batch's status, the first in the group";
  ASSERT_EQ(lote.retEvento.Count(), 2);
  EXPECT_EQ(lote.retEvento[0].RetInfEvento.cStat, 573);
  ASSERT_EQ(lote.retEvento[0].RetInfEvento.chNFePend.Count(), 2);
  EXPECT_EQ(lote.retEvento[0].RetInfEvento.chNFePend[1].ChavePend, "2");
  EXPECT_EQ(lote.retEvento[1].RetInfEvento.cStat, 135);

  TRetEventoNFe semRegistro;
  semRegistro.Leitor.SetArquivo(
      "<evento><infEvento Id=\"ID1\"><tpEvento>110111</tpEvento></infEvento></evento>");
  EXPECT_FALSE(semRegistro.LerXml());
  EXPECT_EQ(semRegistro.InfEvento.id, "ID1") << "what was read stays";
  EXPECT_EQ(semRegistro.InfEvento.tpEvento, teCancelamento);
}

TEST(TDetEvento, CondicaoDeUsoVaziaRecebeOTextoFixo) {
  TDetEvento d;
  EXPECT_EQ(d.xCondUso(), "") << "a new object starts empty";
  d.SetxCondUso("");
  EXPECT_EQ(d.xCondUso(), kCondicaoUsoCCe);
  d.SetxCondUso("outro");
  EXPECT_EQ(d.xCondUso(), "outro");
}

}  // namespace
}  // namespace fisc
