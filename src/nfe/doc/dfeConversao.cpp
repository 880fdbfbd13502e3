// Code tables of the fiscal enumerations. Row order matters: value -> code
// takes the last row of a value, code -> value the last row of a code, and an
// unknown code reads as the first row's value (see dfeConversao.h).
#include "nfe/doc/dfeConversao.h"

#include <array>

namespace fisc {

namespace detail {

}  // namespace detail

namespace {

template <class E>
using L = LinhaCodigo<E>;

constexpr L<TdfeIndicadorPagamento> kIndicadorPagamento[] = {
    {ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}};

constexpr L<TdfeTipoNFe> kTipoNFe[] = {{tnEntrada, "0"}, {tnSaida, "1"}};

// tiNFCe and tiNFCeA4 share "4"; the later row makes "4" read as tiNFCeA4.
constexpr L<TdfeTipoImpressao> kTipoImpressao[] = {
    {tiSemGeracao, "0"}, {tiRetrato, "1"},       {tiPaisagem, "2"}, {tiSimplificado, "3"},
    {tiNFCe, "4"},       {tiMsgEletronica, "5"}, {tiNFCeA4, "4"}};

constexpr L<TdfeTipoEmissao> kTipoEmissao[] = {
    {teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"},  {teDPEC, "4"},    {teFSDA, "5"},
    {teSVCAN, "6"},  {teSVCRS, "7"},        {teSVCSP, "8"}, {teOffLine, "9"}};

constexpr L<TdfeTipoAmbiente> kTipoAmbiente[] = {{taProducao, "1"}, {taHomologacao, "2"}};

constexpr L<TdfeFinalidadeNFe> kFinalidadeNFe[] = {
    {fnNormal, "1"},      {fnComplementar, "2"}, {fnAjuste, "3"},
    {fnDevolucao, "4"},   {fnNotaCredito, "5"},  {fnNotaDebito, "6"}};

constexpr L<TdfeProcessoEmissao> kProcessoEmissao[] = {{peAplicativoContribuinte, "0"},
                                                       {peAvulsaFisco, "1"},
                                                       {peAvulsaContribuinte, "2"},
                                                       {peContribuinteAplicativoFisco, "3"}};

constexpr L<TdfeTipoOperacao> kTipoOperacao[] = {{toVendaConcessionaria, "1"},
                                                 {toFaturamentoDireto, "2"},
                                                 {toVendaDireta, "3"},
                                                 {toOutros, "0"}};

constexpr L<TdfeCondicaoVeiculo> kCondicaoVeiculo[] = {
    {cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}};

constexpr L<TdfeTipoArma> kTipoArma[] = {{taUsoPermitido, "0"}, {taUsoRestrito, "1"}};

constexpr L<TdfeOrigemMercadoria> kOrigemMercadoria[] = {
    {oeNacional, "0"},
    {oeEstrangeiraImportacaoDireta, "1"},
    {oeEstrangeiraAdquiridaBrasil, "2"},
    {oeNacionalConteudoImportacaoSuperior40, "3"},
    {oeNacionalProcessosBasicos, "4"},
    {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {oeNacionalConteudoImportacaoSuperior70, "8"}};

// ICMS: the partition/repasse/other-state groups write the CST of the
// situation they represent; cst45 and cstVazio write nothing. Reading only
// knows the plain CSTs plus the two group markers "91" and "92".
constexpr L<TdfeCSTIcms> kCSTIcmsPara[] = {
    {cst00, "00"},          {cst10, "10"},       {cst20, "20"},       {cst30, "30"},
    {cst40, "40"},          {cst41, "41"},       {cst50, "50"},       {cst51, "51"},
    {cst60, "60"},          {cst70, "70"},       {cst80, "80"},       {cst81, "81"},
    {cst90, "90"},          {cstPart10, "10"},   {cstPart90, "90"},   {cstRep41, "41"},
    {cstICMSOutraUF, "90"}, {cstICMSSN, "SN"},   {cst02, "02"},
    {cst15, "15"},          {cst53, "53"},       {cst61, "61"}};
constexpr L<TdfeCSTIcms> kCSTIcmsDe[] = {
    {cst00, "00"}, {cst10, "10"}, {cst20, "20"}, {cst30, "30"},          {cst40, "40"},
    {cst41, "41"}, {cst50, "50"}, {cst51, "51"}, {cst60, "60"},          {cst70, "70"},
    {cst80, "80"}, {cst81, "81"}, {cst90, "90"}, {cstICMSOutraUF, "91"}, {cstICMSSN, "92"},
    {cst02, "02"}, {cst15, "15"}, {cst53, "53"}, {cst61, "61"}};

// csosnVazio writes "0" but an absent CSOSN (empty text) is what reads as it.
constexpr L<TdfeCSOSNIcms> kCSOSNIcmsPara[] = {
    {csosnVazio, "0"},   {csosn101, "101"}, {csosn102, "102"}, {csosn103, "103"},
    {csosn201, "201"},   {csosn202, "202"}, {csosn203, "203"}, {csosn300, "300"},
    {csosn400, "400"},   {csosn500, "500"}, {csosn900, "900"}};
constexpr L<TdfeCSOSNIcms> kCSOSNIcmsDe[] = {
    {csosnVazio, ""},    {csosn101, "101"}, {csosn102, "102"}, {csosn103, "103"},
    {csosn201, "201"},   {csosn202, "202"}, {csosn203, "203"}, {csosn300, "300"},
    {csosn400, "400"},   {csosn500, "500"}, {csosn900, "900"}};

constexpr L<TdfeDeterminacaoBaseIcms> kDeterminacaoBaseIcms[] = {{dbiMargemValorAgregado, "0"},
                                                                 {dbiPauta, "1"},
                                                                 {dbiPrecoTabelado, "2"},
                                                                 {dbiValorOperacao, "3"}};

constexpr L<TdfeDeterminacaoBaseIcmsST> kDeterminacaoBaseIcmsST[] = {
    {dbisPrecoTabelado, "0"}, {dbisListaNegativa, "1"},       {dbisListaPositiva, "2"},
    {dbisListaNeutra, "3"},   {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"},
    {dbisValorOperacao, "6"}};

constexpr L<TdfeMotivoDesoneracaoICMS> kMotivoDesoneracaoICMS[] = {
    {mdiTaxi, "1"},
    {mdiDeficienteFisico, "2"},
    {mdiProdutorAgropecuario, "3"},
    {mdiFrotistaLocadora, "4"},
    {mdiDiplomaticoConsular, "5"},
    {mdiAmazoniaLivreComercio, "6"},
    {mdiSuframa, "7"},
    {mdiVendaOrgaosPublicos, "8"},
    {mdiOutros, "9"},
    {mdiDeficienteCondutor, "10"},
    {mdiDeficienteNaoCondutor, "11"},
    {mdiOrgaoFomento, "12"},
    {mdiOlimpiadasRio2016, "16"},
    {mdiSolicitadoFisco, "90"}};

constexpr L<TdfeCstIpi> kCstIpi[] = {
    {ipi00, "00"}, {ipi49, "49"}, {ipi50, "50"}, {ipi99, "99"}, {ipi01, "01"},
    {ipi02, "02"}, {ipi03, "03"}, {ipi04, "04"}, {ipi05, "05"}, {ipi51, "51"},
    {ipi52, "52"}, {ipi53, "53"}, {ipi54, "54"}, {ipi55, "55"}};

// PIS and COFINS share the same 33 situation codes, in the same order.
constexpr std::array<std::string_view, 33> kCodigosPisCofins = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
    "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
    "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};

template <class E>
constexpr std::array<L<E>, kCodigosPisCofins.size()> TabelaPisCofins() {
  std::array<L<E>, kCodigosPisCofins.size()> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = {static_cast<E>(i), kCodigosPisCofins[i]};
  return t;
}
constexpr auto kCstPis = TabelaPisCofins<TdfeCstPis>();
constexpr auto kCstCofins = TabelaPisCofins<TdfeCstCofins>();
static_assert(kCstPis.back().valor == pis99 && kCstCofins.back().valor == cof99);

constexpr L<TdfeModalidadeFrete> kModalidadeFrete[] = {{mfContaEmitente, "0"},
                                                       {mfContaDestinatario, "1"},
                                                       {mfContaTerceiros, "2"},
                                                       {mfSemFrete, "9"},
                                                       {mfProprioRemetente, "3"},
                                                       {mfProprioDestinatario, "4"}};

constexpr L<TdfeIndicadorProcesso> kIndicadorProcesso[] = {{ipSEFAZ, "0"},
                                                           {ipJusticaFederal, "1"},
                                                           {ipJusticaEstadual, "2"},
                                                           {ipSecexRFB, "3"},
                                                           {ipOutros, "9"},
                                                           {ipCONFAZ, "4"}};

// An invoice without CRT is taken as the normal regime, and that is a valid
// reading (found), not a fallback.
constexpr L<TdfeCRT> kCRT[] = {{crtRegimeNormal, ""},
                               {crtSimplesNacional, "1"},
                               {crtSimplesExcessoReceita, "2"},
                               {crtRegimeNormal, "3"},
                               {crtSimplesNacionalMEI, "4"}};

// Unknown indTot falls back to "does not add to the total".
constexpr L<TdfeIndicadorTotal> kIndicadorTotal[] = {{itNaoSomaTotalNFe, "0"},
                                                     {itSomaTotalNFe, "1"}};

constexpr L<TdfeCteModal> kCteModal[] = {{mdRodoviario, "01"},  {mdAereo, "02"},
                                         {mdAquaviario, "03"},  {mdFerroviario, "04"},
                                         {mdDutoviario, "05"},  {mdMultimodal, "06"}};

constexpr L<TdfeECFModRef> kECFModRef[] = {
    {ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"}, {ECFModRef2D, "2D"}};

constexpr L<TdfeISSQNcSitTrib> kISSQNcSitTrib[] = {{ISSQNcSitTribVazio, ""},
                                                   {ISSQNcSitTribNORMAL, "N"},
                                                   {ISSQNcSitTribRETIDA, "R"},
                                                   {ISSQNcSitTribSUBSTITUTA, "S"},
                                                   {ISSQNcSitTribISENTA, "I"}};

// A list: row i must be the value of ordinal i (checked below).
constexpr L<TdfeTpEvento> kTpEvento[] = {{teCCe, "110110"},
                                         {teCancelamento, "110111"},
                                         {teManifDestConfirmacao, "210200"},
                                         {teManifDestCiencia, "210210"},
                                         {teManifDestDesconhecimento, "210220"},
                                         {teManifDestOperNaoRealizada, "210240"},
                                         {teEncerramento, "110112"},
                                         {teEPEC, "110113"},
                                         {teInclusaoCondutor, "110114"},
                                         {teMultiModal, "110160"},
                                         {teRegistroPassagem, "310620"},
                                         {teRegistroPassagemBRId, "510620"},
                                         {teEPECNFe, "110140"},
                                         {teRegistroCTe, "610600"},
                                         {teRegistroPassagemNFeCancelado, "610501"},
                                         {teRegistroPassagemNFeRFID, "610550"},
                                         {teCTeCancelado, "610601"},
                                         {teMDFeCancelado, "610611"},
                                         {teVistoriaSuframa, "990900"}};

constexpr bool EmOrdemDeOrdinal() {
  for (std::size_t i = 0; i < std::size(kTpEvento); ++i)
    if (static_cast<std::size_t>(kTpEvento[i].valor) != i) return false;
  return true;
}
static_assert(EmOrdemDeOrdinal(), "a lista de eventos deve seguir a ordem da enumeracao");

constexpr L<TdfeIndicadorNFe> kIndicadorNFe[] = {{inTodas, "0"},
                                                 {inSemManifestacaoComCiencia, "1"},
                                                 {inSemManifestacaoSemCiencia, "2"}};

constexpr L<TdfeIndicadorEmissor> kIndicadorEmissor[] = {{ieTodos, "0"},
                                                         {ieRaizCNPJDiferente, "1"}};

constexpr L<TdfeIndicadorContinuacao> kIndicadorContinuacao[] = {
    {icNaoPossuiMaisDocumentos, "0"}, {icPossuiMaisDocumentos, "1"}};

constexpr L<TdfeSituacaoNFe> kSituacaoNFe[] = {
    {snAutorizado, "1"}, {snDenegado, "2"}, {snCancelada, "3"}};

constexpr L<TdfeSituacaoManifDest> kSituacaoManifDest[] = {{smdSemManifestacao, "0"},
                                                           {smdConfirmada, "1"},
                                                           {smdDesconhecida, "2"},
                                                           {smdOperacaoNaoRealizada, "3"},
                                                           {smdCiencia, "4"}};

constexpr L<TdfeModeloDF> kModeloDF[] = {{moNFe, "55"}, {moNFCe, "65"}};

constexpr L<TdfeVersaoDF> kVersaoDF[] = {{ve200, "2.00"}, {ve300, "3.00"}, {ve310, "3.10"}, {ve400, "4.00"}};

constexpr L<TdfeDestinoOperacao> kDestinoOperacao[] = {
    {doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}};

constexpr L<TdfeConsumidorFinal> kConsumidorFinal[] = {{cfNao, "0"}, {cfConsumidorFinal, "1"}};

constexpr L<TdfePresencaComprador> kPresencaComprador[] = {
    {pcNao, "0"},           {pcPresencial, "1"},       {pcInternet, "2"},
    {pcTeleatendimento, "3"}, {pcEntregaDomicilio, "4"}, {pcOutros, "9"},
    {pcPresencialForaEstabelecimento, "5"}};

constexpr L<TdfeFormaPagamento> kFormaPagamento[] = {
    {fpDinheiro, "01"},        {fpCheque, "02"},         {fpCartaoCredito, "03"},
    {fpCartaoDebito, "04"},    {fpCreditoLoja, "05"},    {fpValeAlimentacao, "10"},
    {fpValeRefeicao, "11"},    {fpValePresente, "12"},   {fpValeCombustivel, "13"},
    {fpOutro, "99"},           {fpBoletoBancario, "15"}, {fpDepositoBancario, "16"},
    {fpPagamentoInstantaneo, "17"}, {fpTransferenciaBancaria, "18"}, {fpProgramaFidelidade, "19"},
    {fpPagamentoInstantaneoEstatico, "20"}, {fpCreditoEmLoja, "21"},
    {fpPagamentoEletronicoNaoInformado, "22"}, {fpPagamentoInstantaneoAutomatico, "23"},
    {fpTransferenciaMesmoBanco, "24"}, {fpSemPagamento, "90"}, {fpPagamentoPosterior, "91"}};

constexpr L<TdfeBandeiraCartao> kBandeiraCartao[] = {{bcVisa, "01"},
                                                     {bcMasterCard, "02"},
                                                     {bcAmericanExpress, "03"},
                                                     {bcSorocred, "04"},
                                                     {bcOutros, "99"},
                                                     {bcDinersClub, "05"},
                                                     {bcElo, "06"},
                                                     {bcHipercard, "07"},
                                                     {bcAura, "08"},
                                                     {bcCabal, "09"},
                                                     {bcAlelo, "10"},
                                                     {bcBanesCard, "11"},
                                                     {bcCalCard, "12"},
                                                     {bcCredz, "13"},
                                                     {bcDiscover, "14"},
                                                     {bcGoodCard, "15"},
                                                     {bcGreenCard, "16"},
                                                     {bcHiper, "17"},
                                                     {bcJcB, "18"},
                                                     {bcMais, "19"},
                                                     {bcMaxVan, "20"},
                                                     {bcPolicard, "21"},
                                                     {bcRedeCompras, "22"},
                                                     {bcSodexo, "23"},
                                                     {bcValeCard, "24"},
                                                     {bcVerocheque, "25"},
                                                     {bcVR, "26"},
                                                     {bcTicket, "27"}};

// No special regime (absent cRegTrib) is the first row, so unknown codes
// also read as "none".
constexpr L<TdfeRegTribISSQN> kRegTribISSQN[] = {{RTISSNenhum, ""},
                                                 {RTISSMicroempresaMunicipal, "1"},
                                                 {RTISSEstimativa, "2"},
                                                 {RTISSSociedadeProfissionais, "3"},
                                                 {RTISSCooperativa, "4"},
                                                 {RTISSMEI, "5"},
                                                 {RTISSMEEPP, "6"}};

constexpr L<TdfeindIEDest> kindIEDest[] = {
    {inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"}};

constexpr L<TdfeTipoViaTransp> kTipoViaTransp[] = {
    {tvMaritima, "1"},       {tvFluvial, "2"},         {tvLacustre, "3"},
    {tvAerea, "4"},          {tvPostal, "5"},          {tvFerroviaria, "6"},
    {tvRodoviaria, "7"},     {tvConduto, "8"},         {tvMeiosProprios, "9"},
    {tvEntradaSaidaFicta, "10"}, {tvCourier, "11"},    {tvHandcarry, "12"},
    {tvPorReboque, "13"}};

constexpr L<TdfeTipoIntermedio> kTipoIntermedio[] = {
    {tiContaPropria, "1"}, {tiContaOrdem, "2"}, {tiEncomenda, "3"}};

constexpr L<TdfeindISS> kindISS[] = {{iiExigivel, "1"},
                                     {iiNaoIncidencia, "2"},
                                     {iiIsencao, "3"},
                                     {iiExportacao, "4"},
                                     {iiImunidade, "5"},
                                     {iiExigSuspDecisaoJudicial, "6"},
                                     {iiExigSuspProcessoAdm, "7"}};

constexpr L<TdfeindIncentivo> kindIncentivo[] = {{iiSim, "1"}, {iiNao, "2"}};

constexpr L<TdfeTipoAutor> kTipoAutor[] = {{taEmpresaEmitente, "1"}, {taEmpresaDestinataria, "2"},
                                           {taEmpresa, "3"},         {taFisco, "5"},
                                           {taRFB, "6"},             {taOutros, "9"}};

constexpr L<TdfeIndOperacao> kIndOperacao[] = {
    {ioConsultaCSC, "1"}, {ioNovoCSC, "2"}, {ioRevogaCSC, "3"}};

// Schema names of the documents of a DF-e distribution answer. Every version
// of a document is the same kind of document to us. The national service
// delivers the summaries as v1.01 and current invoices as procNFe_v4.00:
// without those rows a full invoice would read as a summary (first row) and
// never be saved, and an event summary would pass for an invoice summary.
constexpr L<TdfeTipoSchema> kTipoSchema[] = {{tsresNFe, "resNFe_v1.00.xsd"},
                                             {tsresEvento, "resEvento_v1.00.xsd"},
                                             {tsprocNFe, "procNFe_v1.00.xsd"},
                                             {tsprocNFe, "procNFe_v2.00.xsd"},
                                             {tsprocNFe, "procNFe_v3.10.xsd"},
                                             {tsprocEventoNFe, "procEventoNFe_v1.00.xsd"},
                                             {tsresNFe, "resNFe_v1.01.xsd"},
                                             {tsresEvento, "resEvento_v1.01.xsd"},
                                             {tsprocNFe, "procNFe_v4.00.xsd"}};

}  // namespace

// The spans point at constant arrays, so they are constant-initialised: safe
// to use from other translation units' static initialisers.
#define FISC_PARA(E, T) constinit const std::span<const LinhaCodigo<E>> TabelaDeCodigos<E>::paraCodigo{T};
#define FISC_DE(E, T) constinit const std::span<const LinhaCodigo<E>> TabelaDeCodigos<E>::deCodigo{T};
#define FISC_AMBOS(E, T) FISC_PARA(E, T) FISC_DE(E, T)

FISC_AMBOS(TdfeIndicadorPagamento, kIndicadorPagamento)
FISC_AMBOS(TdfeTipoNFe, kTipoNFe)
FISC_AMBOS(TdfeTipoImpressao, kTipoImpressao)
FISC_AMBOS(TdfeTipoEmissao, kTipoEmissao)
FISC_AMBOS(TdfeTipoAmbiente, kTipoAmbiente)
FISC_AMBOS(TdfeFinalidadeNFe, kFinalidadeNFe)
FISC_AMBOS(TdfeProcessoEmissao, kProcessoEmissao)
FISC_AMBOS(TdfeTipoOperacao, kTipoOperacao)
FISC_AMBOS(TdfeCondicaoVeiculo, kCondicaoVeiculo)
FISC_AMBOS(TdfeTipoArma, kTipoArma)
FISC_AMBOS(TdfeOrigemMercadoria, kOrigemMercadoria)
FISC_PARA(TdfeCSTIcms, kCSTIcmsPara)
FISC_DE(TdfeCSTIcms, kCSTIcmsDe)
FISC_PARA(TdfeCSOSNIcms, kCSOSNIcmsPara)
FISC_DE(TdfeCSOSNIcms, kCSOSNIcmsDe)
FISC_AMBOS(TdfeDeterminacaoBaseIcms, kDeterminacaoBaseIcms)
FISC_AMBOS(TdfeDeterminacaoBaseIcmsST, kDeterminacaoBaseIcmsST)
FISC_AMBOS(TdfeMotivoDesoneracaoICMS, kMotivoDesoneracaoICMS)
FISC_AMBOS(TdfeCstIpi, kCstIpi)
FISC_AMBOS(TdfeCstPis, kCstPis)
FISC_AMBOS(TdfeCstCofins, kCstCofins)
FISC_AMBOS(TdfeModalidadeFrete, kModalidadeFrete)
FISC_AMBOS(TdfeIndicadorProcesso, kIndicadorProcesso)
FISC_AMBOS(TdfeCRT, kCRT)
FISC_AMBOS(TdfeIndicadorTotal, kIndicadorTotal)
FISC_DE(TdfeCteModal, kCteModal)
FISC_AMBOS(TdfeECFModRef, kECFModRef)
FISC_AMBOS(TdfeISSQNcSitTrib, kISSQNcSitTrib)
FISC_AMBOS(TdfeTpEvento, kTpEvento)
FISC_PARA(TdfeIndicadorNFe, kIndicadorNFe)
FISC_PARA(TdfeIndicadorEmissor, kIndicadorEmissor)
FISC_AMBOS(TdfeIndicadorContinuacao, kIndicadorContinuacao)
FISC_DE(TdfeSituacaoNFe, kSituacaoNFe)
FISC_DE(TdfeSituacaoManifDest, kSituacaoManifDest)
FISC_AMBOS(TdfeModeloDF, kModeloDF)
FISC_DE(TdfeVersaoDF, kVersaoDF)
FISC_AMBOS(TdfeDestinoOperacao, kDestinoOperacao)
FISC_AMBOS(TdfeConsumidorFinal, kConsumidorFinal)
FISC_AMBOS(TdfePresencaComprador, kPresencaComprador)
FISC_AMBOS(TdfeFormaPagamento, kFormaPagamento)
FISC_AMBOS(TdfeBandeiraCartao, kBandeiraCartao)
FISC_AMBOS(TdfeRegTribISSQN, kRegTribISSQN)
FISC_AMBOS(TdfeindIEDest, kindIEDest)
FISC_AMBOS(TdfeTipoViaTransp, kTipoViaTransp)
FISC_AMBOS(TdfeTipoIntermedio, kTipoIntermedio)
FISC_AMBOS(TdfeindISS, kindISS)
FISC_AMBOS(TdfeindIncentivo, kindIncentivo)
FISC_AMBOS(TdfeTipoAutor, kTipoAutor)
FISC_AMBOS(TdfeIndOperacao, kIndOperacao)
FISC_DE(TdfeTipoSchema, kTipoSchema)

#undef FISC_PARA
#undef FISC_DE
#undef FISC_AMBOS

}  // namespace fisc
