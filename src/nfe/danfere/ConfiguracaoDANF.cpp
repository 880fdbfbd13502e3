#include "nfe/danfere/ConfiguracaoDANF.h"

#include "nfe/danfere/DanfeTemplate.h"

namespace fisc {

void ConfigurarComponentesDANF(TFiscNFe& nfe, TFiscNFeDANFERE& danfe, report::TPdfReport& relatorio) {
  // The NF-e component. Only the DANFE link matters for printing; the rest
  // is how the component is always configured in this program (the loaded
  // file overwrites the emission form of each invoice).
  TGeralConf& geral = nfe.Configuracoes().Geral();
  geral.SetFormaEmissao(teContingencia);
  // PathSalvar stays blank (the program's folder): nothing on the printer's
  // road saves a file.
  geral.ExibirErroSchema = true;
  geral.SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  geral.RetirarAcentos = true;
  geral.ValidarDigest = false;
  TWebServicesConf& ws = nfe.Configuracoes().WebServices();
  ws.SetUF("SP");
  ws.AguardarConsultaRet = 15000;
  ws.SetIntervaloTentativas(1000);
  ws.AjustaAguardaConsultaRet = true;

  // The DANFE component keeps its defaults (preview, one copy, the specific
  // item details, no logo, the protocol of the file, the system's default
  // printer) but for the printer dialog, shown before printing from the
  // preview, and the items' totals.
  danfe.ShowDialog = true;
  // The official layout prints each item's gross value (vProd) under
  // "VALOR TOTAL", so that the column adds up to the products' total; the
  // discount has its own column.
  danfe.ImprimirTotalLiquido = false;

  nfe.SetDANFE(&danfe);
  CarregarTemplateDANFE(relatorio);
  danfe.SetReport(&relatorio);
}

}  // namespace fisc
