// Loading a generated invoice with the layout's maximum of 990 items through
// the invoice collection (LoadFromString: copy, reader, model, settings),
// next to pugixml parsing the same text. The goal is a load that costs at
// most three pugixml parses.
#include <benchmark/benchmark.h>

#include <string>

#include <pugixml.hpp>

#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"

namespace {

// A processed 3.10 invoice whose items vary the way real ones do: simple
// taxation and normal ICMS, a medicine batch every tenth item, additional
// item text with accented letters.
std::string NotaGerada(int itens) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">"
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infNFe Id=\"NFe31150611222333000181550020000987651123456780\" versao=\"3.10\">"
      "<ide><cUF>31</cUF><cNF>12345678</cNF><natOp>VENDA A ORDEM</natOp><indPag>1</indPag>"
      "<mod>55</mod><serie>2</serie><nNF>98765</nNF><dhEmi>2015-06-01T08:00:00-03:00</dhEmi>"
      "<tpNF>1</tpNF><idDest>2</idDest><cMunFG>3106200</cMunFG><tpImp>1</tpImp>"
      "<tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal>"
      "<indPres>9</indPres><procEmi>0</procEmi><verProc>ERP 5.2</verProc></ide>"
      "<emit><CNPJ>11222333000181</CNPJ><xNome>DISTRIBUIDORA MINEIRA DE PE\xC3\x87"
      "AS LTDA</xNome><enderEmit><xLgr>AV AFONSO PENA</xLgr><nro>1500</nro>"
      "<xBairro>CENTRO</xBairro><cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>"
      "<CEP>30130005</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>3132221111</fone>"
      "</enderEmit><IE>0623079040081</IE><CRT>3</CRT></emit>"
      "<dest><CNPJ>34128745000152</CNPJ><xNome>COM\xC3\x89RCIO PAULISTA SA</xNome>"
      "<enderDest><xLgr>RUA AUGUSTA</xLgr><nro>300</nro><xBairro>CONSOLA\xC3\x87\xC3\x83O"
      "</xBairro><cMun>3550308</cMun><xMun>S\xC3\x83O PAULO</xMun><UF>SP</UF><CEP>01305000"
      "</CEP></enderDest><indIEDest>1</indIEDest><IE>111222333444</IE></dest>\r\n";
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    s += "<det nItem=\"" + n + "\"><prod><cProd>" + std::to_string(100000 + i) +
         "</cProd><cEAN>7891000100103</cEAN><xProd>PE\xC3\x87" "A DE REPOSI\xC3\x87\xC3\x83O MOD " +
         n + "</xProd><NCM>84099190</NCM><CFOP>6102</CFOP><uCom>PC</uCom><qCom>" +
         std::to_string(i % 7 + 1) + ".0000</qCom><vUnCom>3.1415926535</vUnCom><vProd>" +
         std::to_string(i % 7 + 1) + ".14</vProd><cEANTrib>7891000100103</cEANTrib>"
         "<uTrib>PC</uTrib><qTrib>1.0000</qTrib><vUnTrib>3.1415926535</vUnTrib>"
         "<indTot>1</indTot>";
    if (i % 10 == 0)
      s += "<med><nLote>L" + n + "</nLote><qLote>1.000</qLote><dFab>2015-01-01</dFab>"
           "<dVal>2017-01-01</dVal><vPMC>9.99</vPMC></med>";
    s += "</prod><imposto><vTotTrib>1.10</vTotTrib><ICMS>";
    if (i % 2 == 0)
      s += "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>3.14</vBC>"
           "<pICMS>12.00</pICMS><vICMS>0.38</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST>"
           "<vBCST>4.40</vBCST><pICMSST>18.00</pICMSST><vICMSST>0.41</vICMSST></ICMS10>";
    else
      s += "<ICMS00><orig>1</orig><CST>00</CST><modBC>3</modBC><vBC>3.14</vBC>"
           "<pICMS>12.00</pICMS><vICMS>0.38</vICMS></ICMS00>";
    s += "</ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
         "<PIS><PISAliq><CST>01</CST><vBC>3.14</vBC><pPIS>1.65</pPIS><vPIS>0.05</vPIS>"
         "</PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>3.14</vBC>"
         "<pCOFINS>7.60</pCOFINS><vCOFINS>0.24</vCOFINS></COFINSAliq></COFINS></imposto>"
         "<infAdProd>Garantia de 90 dias \xE2\x80\x93 item " + n + "</infAdProd></det>\r\n";
  }
  s += "<total><ICMSTot><vBC>3108.60</vBC><vICMS>373.03</vICMS><vBCST>2178.00</vBCST>"
       "<vST>202.95</vST><vProd>3108.60</vProd><vNF>3311.55</vNF></ICMSTot></total>"
       "<transp><modFrete>0</modFrete><transporta><CNPJ>99888777000166</CNPJ>"
       "<xNome>TRANSPORTES RAPIDOS</xNome><UF>MG</UF></transporta><vol><qVol>12</qVol>"
       "<esp>CAIXA</esp><pesoL>120.500</pesoL><pesoB>130.000</pesoB></vol></transp>"
       "<cobr><fat><nFat>98765</nFat><vOrig>3311.55</vOrig><vLiq>3311.55</vLiq></fat>"
       "<dup><nDup>001</nDup><dVenc>2015-07-01</dVenc><vDup>1103.85</vDup></dup>"
       "<dup><nDup>002</nDup><dVenc>2015-08-01</dVenc><vDup>1103.85</vDup></dup>"
       "<dup><nDup>003</nDup><dVenc>2015-09-01</dVenc><vDup>1103.85</vDup></dup></cobr>"
       "<infAdic><infCpl>PEDIDO 4521; ENTREGA EM HOR\xC3\x81RIO COMERCIAL</infCpl>"
       "<obsCont xCampo=\"Vendedor\"><xTexto>JOAO</xTexto></obsCont></infAdic>"
       "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
       "<Reference URI=\"#NFe31150611222333000181550020000987651123456780\">"
       "<DigestValue>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</DigestValue></Reference></SignedInfo>"
       "<SignatureValue>QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=</SignatureValue><KeyInfo>"
       "<X509Data><X509Certificate>MIIHxjCCBa6gAwIBAgIIY2VydGlmaWNhZG8=</X509Certificate>"
       "</X509Data></KeyInfo></Signature></NFe><protNFe versao=\"3.10\"><infProt>"
       "<tpAmb>1</tpAmb><verAplic>MG-3.10</verAplic>"
       "<chNFe>31150611222333000181550020000987651123456780</chNFe>"
       "<dhRecbto>2015-06-01T08:01:30-03:00</dhRecbto><nProt>131150000012345</nProt>"
       "<digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal><cStat>100</cStat>"
       "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>\r\n";
  return s;
}

const std::string& Texto() {
  static const std::string texto = NotaGerada(990);
  return texto;
}

void BM_NotasFiscais_LoadFromString_990Itens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    fisc::TFiscNFe nfe;
    if (!nfe.NotasFiscais().LoadFromString(texto)) state.SkipWithError("leitura falhou");
    benchmark::DoNotOptimize(nfe.NotasFiscais()[0].NFe().Det.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_NotasFiscais_LoadFromString_990Itens)->Unit(benchmark::kMillisecond);

void BM_Pugixml_Parse_990Itens(benchmark::State& state) {
  const std::string& texto = Texto();
  for (auto _ : state) {
    pugi::xml_document doc;
    // A parse that stops early at an error would flatter the reference.
    if (!doc.load_buffer(texto.data(), texto.size())) state.SkipWithError("XML malformado");
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_Pugixml_Parse_990Itens)->Unit(benchmark::kMillisecond);

}  // namespace

#include "MainComHeapEstavel.h"
