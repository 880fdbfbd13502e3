#pragma once
// Every fiscal enumeration of the library. Value names and their order follow
// the published NF-e layout and must not be reordered: the order is the
// ordinal order other modules rely on (and the first value is what a reader
// keeps when a code is missing). The XML codes of the coded enumerations live
// in dfeConversao.h/.cpp.
//
// Enumerations are plain enums in namespace fisc; their value names carry
// their own prefixes, and no two enumerations share a value name.
#include "nfe/xml/TdfeFormatoGravacao.h"
#include "nfe/xml/TdfeTipoCampo.h"

namespace fisc {

// ---------------------------------------------------------------------------
// Plain enumerations (no XML codes).

// What the NF-e component is doing right now (reported to the status callback).
enum TStatusFiscNFe : int {
  stIdle,
  stNFeStatusServico,
  stNFeRecepcao,
  stNFeRetRecepcao,
  stNFeConsulta,
  stNFeCancelamento,
  stNFeInutilizacao,
  stNFeRecibo,
  stNFeCadastro,
  stNFeEmail,
  stNFeEnvDPEC,
  stNFeConsultaDPEC,
  stNFeCCe,
  stNFeEvento,
  stConsNFeDest,
  stDownloadNFe,
  stAdmCSCNFCe,
  stDistDFeInt,
  stEnvioWebService,
};

// The web services, as keys of endpoint lists and message versions.
enum TLayOut : int {
  LayNfeRecepcao,
  LayNfeRetRecepcao,
  LayNfeCancelamento,
  LayNfeInutilizacao,
  LayNfeConsulta,
  LayNfeStatusServico,
  LayNfeCadastro,
  LayNfeEnvDPEC,
  LayNfeConsultaDPEC,
  LayNFeCCe,
  LayNFeEvento,
  LayNFeEventoAN,
  LayNFeConsNFeDest,
  LayNFeDownloadNFe,
  LayNfeAutorizacao,
  LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe,
  LayDistDFeInt,
};

// Schema package used for validation.
enum TdfeSchema : int { TsPL005c, TsPL006, TsPL_CTe_103, TsPL_CTe_104, TsPL_MDFe_100 };

// When the writer emits the signature element.
enum TdfeTagAssinatura : int {
  taSempre,
  taNunca,
  taSomenteSeAssinada,
  taSomenteParaNaoAssinada,
};

// Base of the approximate tax amount printed on the DANFE.
enum TdfePercentualTributos : int { ptValorProdutos, ptValorNF, ptPersonalizado };

enum TdfeindISSRet : int { iirSim, iirNao };

// Naming pattern of saved processed-invoice files.
enum TDfePadraoNomeProcNFe : int { tpnPublico, tpnPrivado };

// ---------------------------------------------------------------------------
// Coded enumerations (XML field in the comment).

// indPag
enum TdfeIndicadorPagamento : int { ipVista, ipPrazo, ipOutras };

// tpNF
enum TdfeTipoNFe : int { tnEntrada, tnSaida };

// tpImp
enum TdfeTipoImpressao : int {
  tiSemGeracao,
  tiRetrato,
  tiPaisagem,
  tiSimplificado,
  tiNFCe,
  tiMsgEletronica,
  tiNFCeA4,
};

// tpEmis
enum TdfeTipoEmissao : int {
  teNormal,
  teContingencia,
  teSCAN,
  teDPEC,
  teFSDA,
  teSVCAN,
  teSVCRS,
  teSVCSP,
  teOffLine,
};

// tpAmb
enum TdfeTipoAmbiente : int { taProducao, taHomologacao };

// finNFe
enum TdfeFinalidadeNFe : int {
  fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnNotaCredito, fnNotaDebito
};

// procEmi
enum TdfeProcessoEmissao : int {
  peAplicativoContribuinte,
  peAvulsaFisco,
  peAvulsaContribuinte,
  peContribuinteAplicativoFisco,
};

// tpOp (vehicles)
enum TdfeTipoOperacao : int { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };

// condVeic
enum TdfeCondicaoVeiculo : int { cvAcabado, cvInacabado, cvSemiAcabado };

// tpArma
enum TdfeTipoArma : int { taUsoPermitido, taUsoRestrito };

// orig
enum TdfeOrigemMercadoria : int {
  oeNacional,
  oeEstrangeiraImportacaoDireta,
  oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40,
  oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40,
  oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar,
  oeNacionalConteudoImportacaoSuperior70,
};

// CST of ICMS
enum TdfeCSTIcms : int {
  cst00,
  cst10,
  cst20,
  cst30,
  cst40,
  cst41,
  cst45,
  cst50,
  cst51,
  cst60,
  cst70,
  cst80,
  cst81,
  cst90,
  cstPart10,
  cstPart90,
  cstRep41,
  cstVazio,
  cstICMSOutraUF,
  cstICMSSN,
  // Single-phase fuel taxation (layout 4.00).
  cst02,
  cst15,
  cst53,
  cst61,
};

// CSOSN
enum TdfeCSOSNIcms : int {
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900,
};

// modBC
enum TdfeDeterminacaoBaseIcms : int {
  dbiMargemValorAgregado,
  dbiPauta,
  dbiPrecoTabelado,
  dbiValorOperacao,
};

// modBCST
enum TdfeDeterminacaoBaseIcmsST : int {
  dbisPrecoTabelado,
  dbisListaNegativa,
  dbisListaPositiva,
  dbisListaNeutra,
  dbisMargemValorAgregado,
  dbisPauta,
  dbisValorOperacao,
};

// motDesICMS
enum TdfeMotivoDesoneracaoICMS : int {
  mdiTaxi,
  mdiDeficienteFisico,
  mdiProdutorAgropecuario,
  mdiFrotistaLocadora,
  mdiDiplomaticoConsular,
  mdiAmazoniaLivreComercio,
  mdiSuframa,
  mdiVendaOrgaosPublicos,
  mdiOutros,
  mdiDeficienteCondutor,
  mdiDeficienteNaoCondutor,
  mdiOrgaoFomento,
  mdiOlimpiadasRio2016,
  mdiSolicitadoFisco,
};

// CST of IPI
enum TdfeCstIpi : int {
  ipi00,
  ipi49,
  ipi50,
  ipi99,
  ipi01,
  ipi02,
  ipi03,
  ipi04,
  ipi05,
  ipi51,
  ipi52,
  ipi53,
  ipi54,
  ipi55,
};

// CST of PIS
enum TdfeCstPis : int {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
  pis49,
  pis50, pis51, pis52, pis53, pis54, pis55, pis56,
  pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
  pis70, pis71, pis72, pis73, pis74, pis75,
  pis98, pis99,
};

// CST of COFINS
enum TdfeCstCofins : int {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
  cof49,
  cof50, cof51, cof52, cof53, cof54, cof55, cof56,
  cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
  cof70, cof71, cof72, cof73, cof74, cof75,
  cof98, cof99,
};

// modFrete
enum TdfeModalidadeFrete : int {
  mfContaEmitente,
  mfContaDestinatario,
  mfContaTerceiros,
  mfSemFrete,
  mfProprioRemetente,
  mfProprioDestinatario,
};

// indProc
enum TdfeIndicadorProcesso : int {
  ipSEFAZ,
  ipJusticaFederal,
  ipJusticaEstadual,
  ipSecexRFB,
  ipOutros,
  ipCONFAZ,
};

// CRT
enum TdfeCRT : int { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtSimplesNacionalMEI };

// indTot
enum TdfeIndicadorTotal : int { itSomaTotalNFe, itNaoSomaTotalNFe };

// modal of a CT-e (read only)
enum TdfeCteModal : int {
  mdRodoviario,
  mdAereo,
  mdAquaviario,
  mdFerroviario,
  mdDutoviario,
  mdMultimodal,
};

// mod of a referenced fiscal-printer coupon
enum TdfeECFModRef : int { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

// cSitTrib of ISSQN
enum TdfeISSQNcSitTrib : int {
  ISSQNcSitTribVazio,
  ISSQNcSitTribNORMAL,
  ISSQNcSitTribRETIDA,
  ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA,
};

// tpEvento
enum TdfeTpEvento : int {
  teCCe,
  teCancelamento,
  teManifDestConfirmacao,
  teManifDestCiencia,
  teManifDestDesconhecimento,
  teManifDestOperNaoRealizada,
  teEncerramento,
  teEPEC,
  teInclusaoCondutor,
  teMultiModal,
  teRegistroPassagem,
  teRegistroPassagemBRId,
  teEPECNFe,
  teRegistroCTe,
  teRegistroPassagemNFeCancelado,
  teRegistroPassagemNFeRFID,
  teCTeCancelado,
  teMDFeCancelado,
  teVistoriaSuframa,
};

// indNFe of the destination consultation (written only)
enum TdfeIndicadorNFe : int {
  inTodas,
  inSemManifestacaoComCiencia,
  inSemManifestacaoSemCiencia,
};

// indEmi of the destination consultation (written only)
enum TdfeIndicadorEmissor : int { ieTodos, ieRaizCNPJDiferente };

// indCont
enum TdfeIndicadorContinuacao : int { icNaoPossuiMaisDocumentos, icPossuiMaisDocumentos };

// cSitNFe (read only)
enum TdfeSituacaoNFe : int { snAutorizado, snDenegado, snCancelada };

// cSitConf (read only)
enum TdfeSituacaoManifDest : int {
  smdSemManifestacao,
  smdConfirmada,
  smdDesconhecida,
  smdOperacaoNaoRealizada,
  smdCiencia,
};

// mod
enum TdfeModeloDF : int { moNFe, moNFCe };

// versao (read only; versions are written through VersaoDoLeiaute)
enum TdfeVersaoDF : int { ve200, ve300, ve310, ve400 };

// idDest
enum TdfeDestinoOperacao : int { doInterna, doInterestadual, doExterior };

// indFinal
enum TdfeConsumidorFinal : int { cfNao, cfConsumidorFinal };

// indPres
enum TdfePresencaComprador : int {
  pcNao,
  pcPresencial,
  pcInternet,
  pcTeleatendimento,
  pcEntregaDomicilio,
  pcOutros,
  pcPresencialForaEstabelecimento,
};

// tPag
enum TdfeFormaPagamento : int {
  fpDinheiro,
  fpCheque,
  fpCartaoCredito,
  fpCartaoDebito,
  fpCreditoLoja,
  fpValeAlimentacao,
  fpValeRefeicao,
  fpValePresente,
  fpValeCombustivel,
  fpOutro,
  fpBoletoBancario,
  fpDepositoBancario,
  fpPagamentoInstantaneo,
  fpTransferenciaBancaria,
  fpProgramaFidelidade,
  fpPagamentoInstantaneoEstatico,
  fpCreditoEmLoja,
  fpPagamentoEletronicoNaoInformado,
  fpPagamentoInstantaneoAutomatico,
  fpTransferenciaMesmoBanco,
  fpSemPagamento,
  fpPagamentoPosterior,
};

// tBand
enum TdfeBandeiraCartao : int {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcOutros,
  bcDinersClub, bcElo, bcHipercard, bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz,
  bcDiscover, bcGoodCard, bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard,
  bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR, bcTicket,
};

// cRegTrib
enum TdfeRegTribISSQN : int {
  RTISSMicroempresaMunicipal,
  RTISSEstimativa,
  RTISSSociedadeProfissionais,
  RTISSCooperativa,
  RTISSMEI,
  RTISSMEEPP,
  RTISSNenhum,
};

// indIEDest
enum TdfeindIEDest : int { inContribuinte, inIsento, inNaoContribuinte };

// tpViaTransp
enum TdfeTipoViaTransp : int {
  tvMaritima,
  tvFluvial,
  tvLacustre,
  tvAerea,
  tvPostal,
  tvFerroviaria,
  tvRodoviaria,
  tvConduto,
  tvMeiosProprios,
  tvEntradaSaidaFicta,
  tvCourier,
  tvHandcarry,
  tvPorReboque,
};

// tpIntermedio
enum TdfeTipoIntermedio : int { tiContaPropria, tiContaOrdem, tiEncomenda };

// indISS
enum TdfeindISS : int {
  iiExigivel,
  iiNaoIncidencia,
  iiIsencao,
  iiExportacao,
  iiImunidade,
  iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm,
};

// indIncentivo
enum TdfeindIncentivo : int { iiSim, iiNao };

// tpAutor
enum TdfeTipoAutor : int {
  taEmpresaEmitente,
  taEmpresaDestinataria,
  taEmpresa,
  taFisco,
  taRFB,
  taOutros,
};

// indOp of the CSC administration service
enum TdfeIndOperacao : int { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

// schema attribute of a document in a DF-e distribution answer (read only)
// tsDesconhecido: a schema attribute that is empty or names none of the
// documents the distribution service is known to send.
enum TdfeTipoSchema : int { tsresNFe, tsresEvento, tsprocNFe, tsprocEventoNFe, tsDesconhecido };

}  // namespace fisc
