// Conversion rules of the fiscal code tables: round trips over every table,
// the rows that deliberately break the round trip, the one-way tables, and
// the message-version table.
#include "nfe/doc/dfeConversao.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace fisc {
namespace {

// ---------------------------------------------------------------------------
// Directions that must not exist: reading a written-only code (or writing a
// read-only one) would silently produce nonsense, so it must not compile.
static_assert(!ComDeCodigo<TdfeIndicadorNFe> && ComParaCodigo<TdfeIndicadorNFe>);
static_assert(!ComDeCodigo<TdfeIndicadorEmissor> && ComParaCodigo<TdfeIndicadorEmissor>);
static_assert(!ComParaCodigo<TdfeCteModal> && ComDeCodigo<TdfeCteModal>);
static_assert(!ComParaCodigo<TdfeSituacaoNFe> && ComDeCodigo<TdfeSituacaoNFe>);
static_assert(!ComParaCodigo<TdfeSituacaoManifDest> && ComDeCodigo<TdfeSituacaoManifDest>);
static_assert(!ComParaCodigo<TdfeVersaoDF> && ComDeCodigo<TdfeVersaoDF>);
static_assert(!ComParaCodigo<TdfeTipoSchema> && ComDeCodigo<TdfeTipoSchema>);
static_assert(!ComParaCodigo<TLayOut> && !ComDeCodigo<TLayOut>);  // plain enumeration
static_assert(!ComParaCodigo<TdfeTipoCampo> && !ComDeCodigo<TdfeTipoCampo>);

// Value counts: a dropped or duplicated value shifts every later ordinal.
static_assert(stEnvioWebService == 18 && LayDistDFeInt == 17 && TsPL_MDFe_100 == 4);
static_assert(fgTXT == 1 && taSomenteParaNaoAssinada == 3 && ptPersonalizado == 2);
static_assert(cstICMSSN == 19 && csosn900 == 10 && ipi55 == 13 && pis99 == 32 && cof99 == 32);
static_assert(teVistoriaSuframa == 18 && mdiOrgaoFomento == 11 && tvHandcarry == 11);
static_assert(oeNacionalConteudoImportacaoSuperior70 == 8 && fpOutro == 9 && RTISSNenhum == 6);
static_assert(iiExigSuspProcessoAdm == 6 && tsprocEventoNFe == 3 && teOffLine == 8);

// ---------------------------------------------------------------------------
// Round trip: every value of a two-way table reads back as itself from its
// own code, except the values listed in kExcecoes.

struct Excecao {
  std::string_view enumeracao;
  int valor;
  int leComo;
  bool ok;
  const char* porque;
};

// clang-format off
constexpr Excecao kExcecoes[] = {
  {"TdfeTipoImpressao", tiNFCe,         tiNFCeA4,       true,  "shares \"4\" with tiNFCeA4, which comes later"},
  {"TdfeCSTIcms",       cst45,          cst00,          false, "writes \"\", which is not a readable CST"},
  {"TdfeCSTIcms",       cstVazio,       cst00,          false, "writes \"\", which is not a readable CST"},
  {"TdfeCSTIcms",       cstPart10,      cst10,          true,  "the partition group writes the plain CST"},
  {"TdfeCSTIcms",       cstPart90,      cst90,          true,  "the partition group writes the plain CST"},
  {"TdfeCSTIcms",       cstRep41,       cst41,          true,  "the ST-repasse group writes the plain CST"},
  {"TdfeCSTIcms",       cstICMSOutraUF, cst90,          true,  "writes 90, reads only from the marker 91"},
  {"TdfeCSTIcms",       cstICMSSN,      cst00,          false, "writes SN, reads only from the marker 92"},
  {"TdfeCSOSNIcms",     csosnVazio,     csosnVazio,     false, "writes \"0\" but only an empty CSOSN reads as it"},
};
// clang-format on

const Excecao* ExcecaoDe(std::string_view nome, int valor) {
  for (const Excecao& e : kExcecoes)
    if (e.enumeracao == nome && e.valor == valor) return &e;
  return nullptr;
}

// Ultimo is the enumeration's last value: every ordinal up to it is checked.
template <class E, E Ultimo>
void ConfereIdaEVolta(std::string_view nome) {
  for (int i = 0; i <= static_cast<int>(Ultimo); ++i) {
    const auto valor = static_cast<E>(i);
    const std::string codigo = ParaCodigo(valor);
    bool ok = false;
    const E lido = DeCodigo<E>(codigo, ok);
    const Excecao* ex = ExcecaoDe(nome, i);
    SCOPED_TRACE(std::string(nome) + " ordinal " + std::to_string(i) + " codigo \"" + codigo + "\"");
    if (ex != nullptr) {
      SCOPED_TRACE(ex->porque);
      EXPECT_EQ(static_cast<int>(lido), ex->leComo);
      EXPECT_EQ(ok, ex->ok);
    } else {
      EXPECT_EQ(static_cast<int>(lido), i);
      EXPECT_TRUE(ok);
    }
  }
}

TEST(dfeConversao, TodoValorDeTabelaDeIdaEVoltaLeComoSiMesmo) {
#define CONFERE(E, ULTIMO) ConfereIdaEVolta<E, ULTIMO>(#E)
  CONFERE(TdfeIndicadorPagamento, ipOutras);
  CONFERE(TdfeTipoNFe, tnSaida);
  CONFERE(TdfeTipoImpressao, tiNFCeA4);
  CONFERE(TdfeTipoEmissao, teOffLine);
  CONFERE(TdfeTipoAmbiente, taHomologacao);
  CONFERE(TdfeFinalidadeNFe, fnDevolucao);
  CONFERE(TdfeProcessoEmissao, peContribuinteAplicativoFisco);
  CONFERE(TdfeTipoOperacao, toOutros);
  CONFERE(TdfeCondicaoVeiculo, cvSemiAcabado);
  CONFERE(TdfeTipoArma, taUsoRestrito);
  CONFERE(TdfeOrigemMercadoria, oeNacionalConteudoImportacaoSuperior70);
  CONFERE(TdfeCSTIcms, cstICMSSN);
  CONFERE(TdfeCSOSNIcms, csosn900);
  CONFERE(TdfeDeterminacaoBaseIcms, dbiValorOperacao);
  CONFERE(TdfeDeterminacaoBaseIcmsST, dbisPauta);
  CONFERE(TdfeMotivoDesoneracaoICMS, mdiOrgaoFomento);
  CONFERE(TdfeCstIpi, ipi55);
  CONFERE(TdfeCstPis, pis99);
  CONFERE(TdfeCstCofins, cof99);
  CONFERE(TdfeModalidadeFrete, mfSemFrete);
  CONFERE(TdfeIndicadorProcesso, ipOutros);
  CONFERE(TdfeCRT, crtRegimeNormal);
  CONFERE(TdfeIndicadorTotal, itNaoSomaTotalNFe);
  CONFERE(TdfeECFModRef, ECFModRef2D);
  CONFERE(TdfeISSQNcSitTrib, ISSQNcSitTribISENTA);
  CONFERE(TdfeTpEvento, teVistoriaSuframa);
  CONFERE(TdfeIndicadorContinuacao, icPossuiMaisDocumentos);
  CONFERE(TdfeModeloDF, moNFCe);
  CONFERE(TdfeDestinoOperacao, doExterior);
  CONFERE(TdfeConsumidorFinal, cfConsumidorFinal);
  CONFERE(TdfePresencaComprador, pcOutros);
  CONFERE(TdfeFormaPagamento, fpOutro);
  CONFERE(TdfeBandeiraCartao, bcOutros);
  CONFERE(TdfeRegTribISSQN, RTISSNenhum);
  CONFERE(TdfeindIEDest, inNaoContribuinte);
  CONFERE(TdfeTipoViaTransp, tvHandcarry);
  CONFERE(TdfeTipoIntermedio, tiEncomenda);
  CONFERE(TdfeindISS, iiExigSuspProcessoAdm);
  CONFERE(TdfeindIncentivo, iiNao);
  CONFERE(TdfeTipoAutor, taOutros);
  CONFERE(TdfeIndOperacao, ioRevogaCSC);
#undef CONFERE
}

// ---------------------------------------------------------------------------
// Reading: the rows that make a table more than a list of codes.

template <class E>
std::pair<int, bool> Le(std::string_view codigo) {
  bool ok = false;
  const E v = DeCodigo<E>(codigo, ok);
  return {static_cast<int>(v), ok};
}

struct CasoLeitura {
  const char* porque;
  std::pair<int, bool> obtido;
  int esperado;
  bool ok;
};

TEST(dfeConversao, LeituraDeCodigos) {
  // clang-format off
  const CasoLeitura casos[] = {
    {"shared code: the last row wins",            Le<TdfeTipoImpressao>("4"),  tiNFCeA4, true},
    {"45 is a CST with no code",                  Le<TdfeCSTIcms>("45"),       cst00, false},
    {"92 marks the Simples Nacional group",       Le<TdfeCSTIcms>("92"),       cstICMSSN, true},
    {"91 marks the other-state group",            Le<TdfeCSTIcms>("91"),       cstICMSOutraUF, true},
    {"90 is the plain CST, not a group",          Le<TdfeCSTIcms>("90"),       cst90, true},
    {"SN is written but never read",              Le<TdfeCSTIcms>("SN"),       cst00, false},
    {"absent CSOSN is csosnVazio, found",         Le<TdfeCSOSNIcms>(""),       csosnVazio, true},
    {"0 is not a readable CSOSN",                 Le<TdfeCSOSNIcms>("0"),      csosnVazio, false},
    {"absent CRT is the normal regime, found",    Le<TdfeCRT>(""),             crtRegimeNormal, true},
    {"unknown CRT falls back to the first row",   Le<TdfeCRT>("7"),            crtRegimeNormal, false},
    {"CRT 1 is not the first row's value",        Le<TdfeCRT>("1"),            crtSimplesNacional, true},
    {"unknown indTot: first row, not ordinal 0",  Le<TdfeIndicadorTotal>("x"), itNaoSomaTotalNFe, false},
    {"absent cRegTrib is RTISSNenhum, found",     Le<TdfeRegTribISSQN>(""),    RTISSNenhum, true},
    {"unknown cRegTrib: first row, last ordinal", Le<TdfeRegTribISSQN>("9"),   RTISSNenhum, false},
    {"letter case is ignored",                    Le<TdfeECFModRef>("2b"),     ECFModRef2B, true},
    {"letter case is ignored (single letter)",    Le<TdfeISSQNcSitTrib>("r"),  ISSQNcSitTribRETIDA, true},
    {"a code that is a prefix does not match",    Le<TdfeFormaPagamento>("0"), fpDinheiro, false},
    {"no trimming: padded code is unknown",       Le<TdfeTipoAmbiente>("2 "),  taProducao, false},
    {"only ASCII letters fold; other bytes kept", Le<TdfeECFModRef>("2\xC3\x9F"), ECFModRefVazio, false},
    {"a NUL byte is part of the code",            Le<TdfeCstPis>(std::string_view("01\0", 3)), pis01, false},
    {"seven bytes, one short of a long code",     Le<TdfeVersaoDF>(std::string_view("3.10\0\0\0", 7)), ve200, false},
    {"code 0 is the last row",                    Le<TdfeTipoOperacao>("0"),   toOutros, true},
    {"event by code",                             Le<TdfeTpEvento>("110111"),  teCancelamento, true},
    {"unknown event gives teCCe",                 Le<TdfeTpEvento>("999999"),  teCCe, false},
    {"absent event gives teCCe",                  Le<TdfeTpEvento>(""),        teCCe, false},
    {"read-only: modal",                          Le<TdfeCteModal>("06"),      mdMultimodal, true},
    {"modal codes have two digits",               Le<TdfeCteModal>("6"),       mdRodoviario, false},
    {"read-only: invoice situation",              Le<TdfeSituacaoNFe>("3"),    snCancelada, true},
    {"read-only: manifestation",                  Le<TdfeSituacaoManifDest>("4"), smdCiencia, true},
    {"read-only: layout version",                 Le<TdfeVersaoDF>("3.10"),    ve310, true},
    {"read-only: layout version 4.00",            Le<TdfeVersaoDF>("4.00"),    ve400, true},
    {"an unknown layout version",                 Le<TdfeVersaoDF>("5.00"),    ve200, false},
    {"every procNFe version is a full invoice",   Le<TdfeTipoSchema>("procNFe_v2.00.xsd"), tsprocNFe, true},
    {"schema names ignore letter case",           Le<TdfeTipoSchema>("RESNFE_V1.00.XSD"), tsresNFe, true},
    {"unknown schema falls back to the summary",  Le<TdfeTipoSchema>("procNFe_v9.99.xsd"), tsresNFe, false},
    {"the service sends resEvento as v1.01",      Le<TdfeTipoSchema>("resEvento_v1.01.xsd"), tsresEvento, true},
    {"the service sends resNFe as v1.01",         Le<TdfeTipoSchema>("resNFe_v1.01.xsd"), tsresNFe, true},
    {"the service sends invoices as v4.00",       Le<TdfeTipoSchema>("procNFe_v4.00.xsd"), tsprocNFe, true},
    {"processed event",                           Le<TdfeTipoSchema>("procEventoNFe_v1.00.xsd"), tsprocEventoNFe, true},
  };
  // clang-format on
  for (const CasoLeitura& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(c.obtido.first, c.esperado);
    EXPECT_EQ(c.obtido.second, c.ok);
  }
}

TEST(dfeConversao, DeCodigoSemOkDevolveOMesmoValor) {
  EXPECT_EQ(DeCodigo<TdfeTipoEmissao>("9"), teOffLine);
  EXPECT_EQ(DeCodigo<TdfeTipoEmissao>("0"), teNormal);  // unknown: first row
}

// ---------------------------------------------------------------------------
// Writing.

struct CasoEscrita {
  const char* porque;
  std::string obtido;
  const char* esperado;
};

TEST(dfeConversao, EscritaDeCodigos) {
  // clang-format off
  const CasoEscrita casos[] = {
    {"shared code, first value",              ParaCodigo(tiNFCe),             "4"},
    {"shared code, second value",             ParaCodigo(tiNFCeA4),           "4"},
    {"CST without code",                      ParaCodigo(cst45),              ""},
    {"empty CST",                             ParaCodigo(cstVazio),           ""},
    {"Simples Nacional marker",               ParaCodigo(cstICMSSN),          "SN"},
    {"partition writes its CST",              ParaCodigo(cstPart10),          "10"},
    {"other state writes 90",                 ParaCodigo(cstICMSOutraUF),     "90"},
    {"empty CSOSN writes 0",                  ParaCodigo(csosnVazio),         "0"},
    {"last row of the value, not the first",  ParaCodigo(crtRegimeNormal),    "3"},
    {"first row of the table",                ParaCodigo(itNaoSomaTotalNFe),  "0"},
    {"no special ISS regime writes nothing",  ParaCodigo(RTISSNenhum),        ""},
    {"empty coupon model",                    ParaCodigo(ECFModRefVazio),     ""},
    {"two-digit codes keep the zero",         ParaCodigo(fpDinheiro),         "01"},
    {"codes past 9",                          ParaCodigo(mdiOrgaoFomento),    "12"},
    {"IPI table is not in numeric order",     ParaCodigo(ipi01),              "01"},
    {"PIS 05 sits between 04 and 06",         ParaCodigo(pis05),              "05"},
    {"COFINS mirrors PIS",                    ParaCodigo(cof49),              "49"},
    {"event list by ordinal",                 ParaCodigo(teVistoriaSuframa),  "990900"},
    {"event list, first entry",               ParaCodigo(teCCe),              "110110"},
    {"write-only: indicator",                 ParaCodigo(inSemManifestacaoSemCiencia), "2"},
    {"write-only: issuer",                    ParaCodigo(ieRaizCNPJDiferente), "1"},
    {"event out of range has no code",        ParaCodigo(static_cast<TdfeTpEvento>(19)), ""},
    {"negative event has no code",            ParaCodigo(static_cast<TdfeTpEvento>(-1)), ""},
    {"value out of range has no code",        ParaCodigo(static_cast<TdfeTipoAmbiente>(7)), ""},
  };
  // clang-format on
  for (const CasoEscrita& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(c.obtido, c.esperado);
  }
}

// ---------------------------------------------------------------------------
// Message versions.

TEST(dfeConversao, VersaoDoLeiautePorServico) {
  struct Linha {
    TLayOut layout;
    const char* nfe200;
    const char* nfe310;
    const char* nfce300;
    const char* nfce310;
  };
  // clang-format off
  const Linha linhas[] = {
    {LayNfeRecepcao,        "2.00", "3.10", "3.00", "3.10"},
    {LayNfeRetRecepcao,     "2.00", "3.10", "3.00", "3.10"},
    {LayNfeCancelamento,    "2.00", "3.10", "3.00", "3.10"},
    {LayNfeInutilizacao,    "2.00", "3.10", "3.00", "3.10"},
    {LayNfeConsulta,        "2.01", "3.10", "3.00", "3.10"},
    {LayNfeStatusServico,   "2.00", "3.10", "3.00", "3.10"},
    {LayNfeCadastro,        "2.00", "2.00", "2.00", "2.00"},
    {LayNfeEnvDPEC,         "1.01", "1.01", "1.01", "1.01"},
    {LayNfeConsultaDPEC,    "1.01", "1.01", "1.01", "1.01"},
    {LayNFeCCe,             "1.00", "1.00", "1.00", "1.00"},
    {LayNFeEvento,          "1.00", "1.00", "1.00", "1.00"},
    {LayNFeEventoAN,        "1.00", "1.00", "1.00", "1.00"},
    {LayNFeConsNFeDest,     "1.01", "1.01", "1.01", "1.01"},
    {LayNFeDownloadNFe,     "1.00", "1.00", "1.00", "1.00"},
    {LayNfeAutorizacao,     "2.00", "3.10", "3.00", "3.10"},
    {LayNfeRetAutorizacao,  "2.00", "3.10", "3.00", "3.10"},
    {LayAdministrarCSCNFCe, "0.00", "0.00", "1.00", "1.00"},
    {LayDistDFeInt,         "1.00", "1.00", "1.00", "1.00"},
  };
  // clang-format on
  // Rows are in declaration order, so a service missing from the table shows.
  ASSERT_EQ(std::size(linhas), static_cast<std::size_t>(LayDistDFeInt) + 1);
  for (std::size_t i = 0; i < std::size(linhas); ++i) {
    const Linha& l = linhas[i];
    SCOPED_TRACE("layout " + std::to_string(static_cast<int>(l.layout)));
    ASSERT_EQ(static_cast<std::size_t>(l.layout), i);
    EXPECT_EQ(VersaoDoLeiaute(moNFe, ve200, l.layout), l.nfe200);
    EXPECT_EQ(VersaoDoLeiaute(moNFe, ve310, l.layout), l.nfe310);
    EXPECT_EQ(VersaoDoLeiaute(moNFCe, ve300, l.layout), l.nfce300);
    EXPECT_EQ(VersaoDoLeiaute(moNFCe, ve310, l.layout), l.nfce310);
    // Combinations that never existed: no version rather than a guess.
    EXPECT_EQ(VersaoDoLeiaute(moNFe, ve300, l.layout), "");
    EXPECT_EQ(VersaoDoLeiaute(moNFCe, ve200, l.layout), "");
  }
  EXPECT_EQ(VersaoDoLeiaute(moNFe, ve310, static_cast<TLayOut>(99)), "");
  EXPECT_EQ(VersaoDoLeiaute(static_cast<TdfeModeloDF>(5), ve310, LayNfeConsulta), "");
}

}  // namespace
}  // namespace fisc
