// The printer's whole road for one invoice file: load the XML into the NF-e
// component, fill the DANFE data sets, prepare the embedded template and
// export the PDF - as Calvix --pdf does. A generated invoice of 10 items
// (one page) against one of 990 (many pages): the cost should grow
// linearly with the items. The phases are measured apart as well, to show
// where the time goes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "nfe/danfere/FrmDANF.h"

namespace {

using fisc::TFrmDANF;

// An authorised NF-e 4.00 with `itens` items, three instalments and a
// carrier; descriptions of varying length so that some rows wrap.
std::string NotaGerada(int itens) {
  std::string det;
  det.reserve(static_cast<size_t>(itens) * 900);
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    const std::string desc = i % 7 == 0 ? "PRODUTO DE TESTE " + n + " COM DESCRICAO LONGA QUE OCUPA DUAS LINHAS NA COLUNA"
                                        : "PRODUTO DE TESTE " + n;
    det += "<det nItem=\"" + n + "\"><prod><cProd>" + std::to_string(100000 + i) + "</cProd><cEAN>SEM GTIN</cEAN>"
           "<xProd>" + desc + "</xProd><NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
           "<qCom>3.0000</qCom><vUnCom>12.5000000000</vUnCom><vProd>37.50</vProd><cEANTrib>SEM GTIN</cEANTrib>"
           "<uTrib>UN</uTrib><qTrib>3.0000</qTrib><vUnTrib>12.5000000000</vUnTrib><indTot>1</indTot></prod>"
           "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>37.50</vBC>"
           "<pICMS>18.0000</pICMS><vICMS>6.75</vICMS></ICMS00></ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST>"
           "<vBC>37.50</vBC><pIPI>5.0000</pIPI><vIPI>1.88</vIPI></IPITrib></IPI></imposto></det>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "versao=\"4.00\"><NFe><infNFe Id=\"NFe35240512345678000195550010000123451482135792\" versao=\"4.00\">"
         "<ide><cUF>35</cUF><cNF>48213579</cNF><natOp>VENDA</natOp><mod>55</mod><serie>1</serie>"
         "<nNF>12345</nNF><dhEmi>2024-05-15T10:32:00-03:00</dhEmi><tpNF>1</tpNF><tpImp>1</tpImp>"
         "<tpEmis>1</tpEmis><cDV>2</cDV><tpAmb>1</tpAmb></ide><emit><CNPJ>12345678000195</CNPJ>"
         "<xNome>EMITENTE DE TESTE LTDA</xNome><enderEmit><xLgr>RUA UM</xLgr><nro>1</nro><xBairro>CENTRO</xBairro>"
         "<xMun>Santos</xMun><UF>SP</UF><CEP>11010000</CEP></enderEmit><IE>633123456114</IE><CRT>3</CRT></emit>"
         "<dest><CNPJ>98765432000198</CNPJ><xNome>DESTINATARIO DE TESTE LTDA</xNome><enderDest><xLgr>AV DOIS</xLgr>"
         "<nro>2</nro><xBairro>CAMBUI</xBairro><xMun>Campinas</xMun><UF>SP</UF></enderDest></dest>" +
         det +
         "<total><ICMSTot><vBC>1.00</vBC><vICMS>1.00</vICMS><vProd>1.00</vProd><vNF>1.00</vNF></ICMSTot></total>"
         "<transp><modFrete>0</modFrete><transporta><xNome>TRANSPORTADORA</xNome></transporta>"
         "<vol><qVol>3</qVol><esp>CAIXA</esp></vol></transp><cobr>"
         "<dup><nDup>001</nDup><dVenc>2024-06-14</dVenc><vDup>1.00</vDup></dup>"
         "<dup><nDup>002</nDup><dVenc>2024-07-14</dVenc><vDup>1.00</vDup></dup>"
         "<dup><nDup>003</nDup><dVenc>2024-08-13</dVenc><vDup>1.00</vDup></dup></cobr>"
         "<infAdic><infCpl>NOTA GERADA PARA MEDIR O DANFE</infCpl></infAdic></infNFe></NFe>"
         "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><nProt>135240001234567</nProt>"
         "<dhRecbto>2024-05-15T10:33:12-03:00</dhRecbto><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

std::string ArquivoTemporario(const std::string& nome) {
  return (std::filesystem::temp_directory_path() / nome).string();
}

// The whole road: file -> model -> data sets -> pages -> PDF.
void DanfeCompleto(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  const std::string xml = ArquivoTemporario("danfe_bench_" + std::to_string(itens) + "-nfe.xml");
  const std::string pdf = ArquivoTemporario("danfe_bench_" + std::to_string(itens) + ".pdf");
  { std::ofstream(xml, std::ios::binary) << NotaGerada(itens); }
  TFrmDANF form;
  form.FiscNFeDANFERE1.MostrarStatus = false;
  form.FiscNFeDANFERE1.ArquivoPDF = pdf;
  fisc::TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
  for (auto _ : state) {
    notas.Clear();
    notas.LoadFromFile(xml);
    notas.ImprimirPDF();
  }
  state.counters["paginas"] = form.rptReport.PreparedPages().PageCount();
  state.counters["itens"] = itens;
  std::filesystem::remove(xml);
  std::filesystem::remove(pdf);
}
BENCHMARK(DanfeCompleto)->Arg(10)->Arg(990)->Unit(benchmark::kMillisecond);

// The phases of the road apart: load + fill, preparation, PDF export.
void DanfeFases(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  const int fase = static_cast<int>(state.range(1));
  const std::string texto = NotaGerada(itens);
  TFrmDANF form;
  form.FiscNFeDANFERE1.MostrarStatus = false;
  fisc::TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
  fisc::TdmFiscNFeRE& dm = form.FiscNFeDANFERE1.dmDanfe();
  fisc::report::TQtReport& rel = form.rptReport;
  rel.SetDataSource(&dm);
  notas.LoadFromString(texto);
  dm.NFe = &notas[0].NFe();
  form.FiscNFeDANFERE1.Detalhado = true;
  dm.CarregaDadosNFe();
  rel.PrepareReport();
  fisc::report::TPdfExportOptions opcoes;
  opcoes.FileName = ArquivoTemporario("danfe_bench_fases.pdf");
  for (auto _ : state) {
    switch (fase) {
      case 0:  // the XML into the model, the model into the data sets
        notas.Clear();
        notas.LoadFromString(texto);
        dm.NFe = &notas[0].NFe();
        dm.CarregaDadosNFe();
        break;
      case 1:
        rel.PrepareReport();
        break;
      default:
        fisc::report::ExportToPdf(rel.PreparedPages(), opcoes);
        break;
    }
  }
  state.SetLabel(fase == 0 ? "ler+preencher" : fase == 1 ? "preparar" : "pdf");
  state.counters["paginas"] = rel.PreparedPages().PageCount();
  std::filesystem::remove(opcoes.FileName);
}
BENCHMARK(DanfeFases)->ArgsProduct({{10, 990}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
