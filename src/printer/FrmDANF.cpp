#include "printer/FrmDANF.h"

#include "printer/DanfeTemplate.h"

namespace fisc::printer {

TFrmDANF::TFrmDANF() {
  // The NF-e component. Only the DANFE link matters for printing; the rest
  // is how the component is always configured in this program (the loaded
  // file overwrites the emission form of each invoice).
  TGeralConf& geral = FiscNFe1.Configuracoes().Geral();
  geral.SetFormaEmissao(teContingencia);
  // PathSalvar stays blank (the program's folder): nothing on the printer's
  // road saves a file.
  geral.ExibirErroSchema = true;
  geral.SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  geral.RetirarAcentos = true;
  geral.ValidarDigest = false;
  TWebServicesConf& ws = FiscNFe1.Configuracoes().WebServices();
  ws.SetUF("SP");
  ws.AguardarConsultaRet = 15000;
  ws.SetIntervaloTentativas(1000);
  ws.AjustaAguardaConsultaRet = true;

  // The DANFE component: preview first, the printer dialog when printing
  // from it, one copy.
  TFiscNFeDANFERE& d = FiscNFeDANFERE1;
  d.MostrarPreview = true;
  d.ShowDialog = true;
  d.NumCopias = 1;
  d.MostrarStatus = true;
  d.TipoDANFE = tiSemGeracao;
  d.ImprimirTotalLiquido = true;
  d.ImprimirDescPorc = false;
  d.ImprimirDetalhamentoEspecifico = true;
  d.ExibirTotalTributosItem = false;
  d.ExibeCampoFatura = true;
  d.SetTributosPercentual(ptValorProdutos);
  d.ImprimirUnQtVlComercial = false;
  d.DescricaoViaEstabelec = "Via do Consumidor";
  d.CasasDecimais().Set_qCom(2);
  d.CasasDecimais().Set_vUnCom(2);
  d.ProdutosPorPagina = 0;
  // PathPDF stays blank: the printer never exports by itself.
  d.MargemInferior = 0.8;
  d.MargemSuperior = 0.8;
  d.MargemEsquerda = 0.6;
  d.MargemDireita = 0.51;
  d.ExibirResumoCanhoto = false;
  d.FormularioContinuo = false;
  d.NFeCancelada = false;
  d.ExpandirDadosAdicionaisAuto = false;
  d.Detalhado = false;
  d.TamanhoFonte_DemaisCampos = 10;
  d.LocalImpCanhoto = 0;
  d.ImprimeItens = true;
  d.vTroco = Currency();
  d.EspessuraBorda = 1;
  // Logo, Sistema, Usuario, Fax, Site, Email, ProtocoloNFe, Impressora,
  // MarcaDaguaMSG and TributosFonte keep their empty defaults: no logo, the
  // protocol of the file, the system's default printer.

  FiscNFe1.SetDANFE(&FiscNFeDANFERE1);
  CarregarTemplateDANFE(rptReport);
  FiscNFeDANFERE1.SetReport(&rptReport);
}

}  // namespace fisc::printer
