// The NF-e reader on a generated invoice with the layout's maximum of 990
// items, next to pugixml parsing the same text (the reference point: our
// whole read into the model should cost at most a few of its parses).
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "nfe/doc/TNFeR.h"

namespace {

std::string NotaGerada(int itens) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n"
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n"
      "<infNFe versao=\"4.00\" Id=\"NFe35180834128745000152550010000474501597356342\">\n"
      "<ide><cUF>35</cUF><cNF>59735634</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod>"
      "<serie>1</serie><nNF>47450</nNF><dhEmi>2018-08-20T10:30:00-03:00</dhEmi>"
      "<dhSaiEnt>2018-08-20T10:30:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>"
      "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>2</cDV><tpAmb>1</tpAmb>"
      "<finNFe>1</finNFe><indFinal>0</indFinal><indPres>9</indPres><procEmi>0</procEmi>"
      "<verProc>1.0</verProc></ide>\n"
      "<emit><CNPJ>34128745000152</CNPJ><xNome>EMPRESA EMITENTE LTDA</xNome>"
      "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro>"
      "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
      "<cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111111</IE><CRT>3</CRT>"
      "</emit>\n"
      "<dest><CNPJ>11222333000181</CNPJ><xNome>EMPRESA DESTINATARIA SA</xNome>"
      "<enderDest><xLgr>AV BRASIL</xLgr><nro>2000</nro><xBairro>JARDIM</xBairro>"
      "<cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF><CEP>20000000</CEP>"
      "</enderDest><indIEDest>1</indIEDest><IE>22222222</IE></dest>\n";
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    s += "<det nItem=\"" + n + "\"><prod><cProd>PRD" + n +
         "</cProd><cEAN>7891234567895</cEAN><xProd>PRODUTO DE TESTE NUMERO " + n +
         " COM DESCRICAO LONGA</xProd><NCM>84714900</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
         "<qCom>2.0000</qCom><vUnCom>10.5000000000</vUnCom><vProd>21.00</vProd>"
         "<cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
         "<vUnTrib>10.5000000000</vUnTrib><indTot>1</indTot><xPed>PED123</xPed>"
         "<nItemPed>" +
         n +
         "</nItemPed></prod>"
         "<imposto><vTotTrib>5.25</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
         "<modBC>3</modBC><vBC>21.00</vBC><pICMS>18.00</pICMS><vICMS>3.78</vICMS></ICMS00>"
         "</ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>21.00</vBC><pIPI>5.00</pIPI>"
         "<vIPI>1.05</vIPI></IPITrib></IPI><PIS><PISAliq><CST>01</CST><vBC>21.00</vBC>"
         "<pPIS>1.65</pPIS><vPIS>0.35</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
         "<vBC>21.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.60</vCOFINS></COFINSAliq>"
         "</COFINS></imposto><infAdProd>LOTE " +
         n + "</infAdProd></det>\n";
  }
  s += "<total><ICMSTot><vBC>20790.00</vBC><vICMS>3742.20</vICMS><vProd>20790.00</vProd>"
       "<vNF>21829.50</vNF></ICMSTot></total>\n"
       "<transp><modFrete>0</modFrete><vol><qVol>990</qVol><esp>CAIXA</esp></vol></transp>\n"
       "<cobr><fat><nFat>47450</nFat><vOrig>21829.50</vOrig><vLiq>21829.50</vLiq></fat>"
       "<dup><nDup>001</nDup><dVenc>2018-09-20</dVenc><vDup>21829.50</vDup></dup></cobr>\n"
       "<pag><detPag><tPag>15</tPag><vPag>21829.50</vPag></detPag></pag>\n"
       "<infAdic><infCpl>NOTA GERADA PARA MEDIR A LEITURA</infCpl></infAdic>\n"
       "</infNFe>\n"
       "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference "
       "URI=\"#NFe35180834128745000152550010000474501597356342\"><DigestValue>abc=</DigestValue>"
       "</Reference></SignedInfo><SignatureValue>xyz=</SignatureValue></Signature>\n"
       "</NFe>\n"
       "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>"
       "35180834128745000152550010000474501597356342</chNFe>"
       "<dhRecbto>2018-08-20T10:31:00-03:00</dhRecbto><nProt>135180000000001</nProt>"
       "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>\n"
       "</nfeProc>\n";
  return s;
}

const std::string& Texto() {
  static const std::string texto = NotaGerada(990);
  return texto;
}

void BM_TNFeR_990Itens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    fisc::TNFe nfe;
    fisc::TNFeR r(nfe);
    r.Leitor.SetArquivo(texto);
    r.LerXml();
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_TNFeR_990Itens)->Unit(benchmark::kMillisecond);

void BM_Pugixml_990Itens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(texto.data(), texto.size());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_Pugixml_990Itens)->Unit(benchmark::kMillisecond);

// Reading time against the item count (99 and 990, the layout's maximum):
// per item it must stay flat. Arg 1 = 1 reads the same invoice re-indented
// (a line break and a tab inside every item tag and between all tags), the
// path where the tags are first rewritten into the readers' form.
std::string Reindentada(std::string s) {
  std::string r;
  r.reserve(s.size() * 5 / 4);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<' && s.compare(i, 11, "<det nItem=") == 0) {
      r += "<det\n\t nItem = ";
      i += 10;
      continue;
    }
    r += s[i];
    if (s[i] == '>' && i + 1 < s.size() && s[i + 1] == '<') r += "\n\t";
  }
  return r;
}

void BM_TNFeR_Itens(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  const std::string texto = state.range(1) ? Reindentada(NotaGerada(itens)) : NotaGerada(itens);
  for (auto _ : state) {
    fisc::TNFe nfe;
    fisc::TNFeR r(nfe);
    r.Leitor.SetArquivo(texto);
    r.LerXml();
    if (nfe.Det.Count() != itens) state.SkipWithError("itens perdidos");
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * itens);
}
BENCHMARK(BM_TNFeR_Itens)->Args({99, 0})->Args({990, 0})->Args({99, 1})->Args({990, 1})->Unit(benchmark::kMillisecond);

}  // namespace

#include "MainComHeapEstavel.h"
