// The text-scanning reader on a large invoice-like document: cutting every
// item group and reading its fields, against pugixml parsing (and walking)
// the same text as a reference point.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "nfe/xml/TLeitor.h"

namespace {

// An NF-e shaped text with `itens` det groups (about 700 bytes each).
std::string Documento(int itens) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" "
      "Id=\"NFe35180834128745000152550010000474501597356342\"><ide><cUF>35</cUF><natOp>VENDA"
      "</natOp><mod>55</mod><serie>1</serie><nNF>47450</nNF><dhEmi>2018-08-20T10:11:12-03:00"
      "</dhEmi></ide><emit><CNPJ>34128745000152</CNPJ><xNome>EMPRESA &amp; FILHOS LTDA</xNome>"
      "</emit>";
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    s += "<det nItem=\"" + n + "\"><prod><cProd>" + n +
         "</cProd><cEAN>7891234567895</cEAN>"
         "<xProd>PRODUTO DE TESTE NUMERO " +
         n +
         " &amp; CIA</xProd><NCM>84713012</NCM>"
         "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.5000000000</vUnCom>"
         "<vProd>21.00</vProd><cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib>"
         "<qTrib>2.0000</qTrib><vUnTrib>10.5000000000</vUnTrib><indTot>1</indTot></prod>"
         "<imposto><vTotTrib>3.15</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
         "<modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS><vICMS>3.78</vICMS></ICMS00>"
         "</ICMS><PIS><PISAliq><CST>01</CST><vBC>21.00</vBC><pPIS>1.65</pPIS><vPIS>0.35</vPIS>"
         "</PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>21.00</vBC><pCOFINS>7.60"
         "</pCOFINS><vCOFINS>1.60</vCOFINS></COFINSAliq></COFINS></imposto></det>\r\n";
  }
  s += "<total><ICMSTot><vNF>" + std::to_string(21 * itens) +
       ".00</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
  return s;
}

const std::string& Texto() {
  static const std::string texto = Documento(5000);
  return texto;
}

void BM_TLeitorItens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    fisc::TLeitor l;
    l.SetArquivo(texto);
    double soma = 0;
    int itens = 0;
    for (int i = 1; !l.rExtrai(1, "det", "", i).empty(); ++i) {
      ++itens;
      if (!l.rExtrai(2, "prod").empty()) {
        benchmark::DoNotOptimize(l.rCampo(fisc::tcStr, "cProd").AsString());
        benchmark::DoNotOptimize(l.rCampo(fisc::tcStr, "xProd").AsString());
        benchmark::DoNotOptimize(l.rCampo(fisc::tcStr, "NCM").AsString());
        benchmark::DoNotOptimize(l.rCampo(fisc::tcEsp, "CFOP").AsString());
        soma += l.rCampo(fisc::tcDe4, "qCom").AsFloat();
        soma += l.rCampo(fisc::tcDe10, "vUnCom").AsFloat();
        soma += l.rCampo(fisc::tcDe2, "vProd").AsFloat();
      }
      if (!l.rExtrai(2, "imposto").empty() && !l.rExtrai(3, "ICMS").empty()) {
        benchmark::DoNotOptimize(l.rCampo(fisc::tcStr, "CST").AsString());
        soma += l.rCampo(fisc::tcDe2, "vBC").AsFloat();
        soma += l.rCampo(fisc::tcDe2, "vICMS").AsFloat();
      }
    }
    benchmark::DoNotOptimize(soma);
    if (itens != 5000) state.SkipWithError("item count");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_TLeitorItens)->Unit(benchmark::kMillisecond);

// A level-1 group that is absent: the whole text is searched (twice, for
// both closing forms). This is the cost floor of every missing group.
void BM_TLeitorGrupoAusente(benchmark::State& state) {
  const std::string& texto = Texto();
  fisc::TLeitor l;
  l.SetArquivo(texto);
  for (auto _ : state) benchmark::DoNotOptimize(l.rExtrai(1, "avulsa"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_TLeitorGrupoAusente)->Unit(benchmark::kMillisecond);

// A field read without regard to case over the whole document.
void BM_TLeitorCampoNoDocumento(benchmark::State& state) {
  const std::string& texto = Texto();
  fisc::TLeitor l;
  l.SetArquivo(texto);
  l.SetGrupoArquivo();
  for (auto _ : state) benchmark::DoNotOptimize(l.rCampo(fisc::tcDe2, "vNF").AsFloat());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_TLeitorCampoNoDocumento)->Unit(benchmark::kMillisecond);

void BM_PugixmlParse(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(texto.data(), texto.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// Parse and read the same fields as BM_TLeitorItens (values as text: the
// number conversion is the same work on both sides).
void BM_PugixmlItens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(texto.data(), texto.size());
    pugi::xml_node inf = doc.child("nfeProc").child("NFe").child("infNFe");
    int itens = 0;
    for (pugi::xml_node det = inf.child("det"); det; det = det.next_sibling("det")) {
      ++itens;
      pugi::xml_node prod = det.child("prod");
      for (const char* c : {"cProd", "xProd", "NCM", "CFOP", "qCom", "vUnCom", "vProd"})
        benchmark::DoNotOptimize(std::string(prod.child_value(c)));
      pugi::xml_node icms = det.child("imposto").child("ICMS").first_child();
      for (const char* c : {"CST", "vBC", "vICMS"})
        benchmark::DoNotOptimize(std::string(icms.child_value(c)));
    }
    if (itens != 5000) state.SkipWithError("item count");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_PugixmlItens)->Unit(benchmark::kMillisecond);

}  // namespace

#include "MainComHeapEstavel.h"
