// Reading a DF-e distribution answer with 50 docZip documents (the
// service's maximum per answer) next to the reference work on the same
// bytes: a plain Base64 decode plus zlib's own gzip inflate of each
// document. The reader also parses the answer, checks the members and fills
// the views; the goal is to stay within 1.5x of the reference.
//
// The answer is the real production one of the reference folder when it is
// there, else one built from documents of realistic size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/msg/GzipMember.h"
#include "nfe/msg/dfeRetDistDFeInt.h"
#include "nfe/xml/Base64.h"

namespace {

std::string Gzip(std::string_view d) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(d.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data()));
  z.avail_in = static_cast<uInt>(d.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Base64(std::string_view d) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  uint32_t v = 0;
  int n = 0;
  for (const char ch : d) {
    const auto c = static_cast<unsigned char>(ch);
    v = v << 8 | c;
    if (++n == 3) {
      s += k[v >> 18 & 63], s += k[v >> 12 & 63], s += k[v >> 6 & 63], s += k[v & 63];
      v = 0, n = 0;
    }
  }
  if (n == 1) s += k[v >> 2 & 63], s += k[v << 4 & 63], s += "==";
  if (n == 2) s += k[v >> 10 & 63], s += k[v >> 4 & 63], s += k[v << 2 & 63], s += '=';
  return s;
}

// 20 summaries, 20 full invoices of ~40 items, 10 event summaries: the mix
// of a real answer.
std::string RespostaGerada() {
  std::string lote;
  for (int i = 0; i < 50; ++i) {
    std::string doc;
    const char* schema;
    if (i % 5 == 4) {
      schema = "resEvento_v1.01.xsd";
      doc = "<resEvento versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cOrgao>91"
            "</cOrgao><CNPJ>33683111000107</CNPJ><chNFe>3520086331041100303855001000813652101325"
            "2477</chNFe><dhEvento>2020-08-20T10:19:01-03:00</dhEvento><tpEvento>610600</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><xEvento>Registro de CT-e</xEvento><dhRecbto>"
            "2020-08-20T10:19:01-03:00</dhRecbto><nProt>891202895741763</nProt></resEvento>";
    } else if (i % 2 == 0) {
      schema = "resNFe_v1.01.xsd";
      doc = "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>"
            "35200807934034000100550010000112391688126813</chNFe><CNPJ>07934034000100</CNPJ>"
            "<xNome>FORNECEDOR " + std::to_string(i) + "</xNome><IE>662098125110</IE><dhEmi>"
            "2020-08-18T17:45:48-03:00</dhEmi><tpNF>1</tpNF><vNF>3471.64</vNF><digVal>"
            "aK0PuonhooGI8E4sEdkEgIIBGQs=</digVal><dhRecbto>2020-08-20T08:38:32-03:00</dhRecbto>"
            "<nProt>135200719702394</nProt><cSitNFe>1</cSitNFe></resNFe>";
    } else {
      schema = "procNFe_v4.00.xsd";
      doc = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe "
            "Id=\"NFe35200807934034000100550010000112391688126813\" versao=\"4.00\"><ide><cUF>35"
            "</cUF><dhEmi>2020-08-18T17:45:48-03:00</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>"
            "07934034000100</CNPJ><xNome>EMITENTE</xNome><IE>662098125110</IE></emit>";
      for (int k = 1; k <= 40; ++k)
        doc += "<det nItem=\"" + std::to_string(k) + "\"><prod><cProd>" + std::to_string(k * 7919) +
               "</cProd><xProd>PRODUTO " + std::to_string(k * 104729 % 99991) +
               "</xProd><NCM>04031000</NCM><CFOP>5101</CFOP><qCom>29.0000</qCom><vProd>" +
               std::to_string(k * 13) + ".60</vProd></prod><imposto><ICMS><ICMS40><orig>0</orig>"
               "<CST>40</CST></ICMS40></ICMS></imposto></det>";
      doc += "<total><ICMSTot><vNF>3471.64</vNF></ICMSTot></total></infNFe></NFe><protNFe "
             "versao=\"4.00\"><infProt><tpAmb>1</tpAmb><dhRecbto>2020-08-20T08:38:32-03:00"
             "</dhRecbto><nProt>135200719702394</nProt><digVal>x=</digVal><cStat>100</cStat>"
             "</infProt></protNFe></nfeProc>";
    }
    lote += "<docZip NSU=\"0000000000" + std::to_string(10000 + i) + "\" schema=\"" + schema +
            "\">" + Base64(Gzip(doc)) + "</docZip>";
  }
  return "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>1"
         "</tpAmb><verAplic>1.2.1</verAplic><cStat>138</cStat><xMotivo>Documento(s) localizado(s)"
         "</xMotivo><dhResp>2020-11-20T07:55:34-03:00</dhResp><ultNSU>000000000016264</ultNSU>"
         "<maxNSU>000000000020175</maxNSU><loteDistDFeInt>" + lote +
         "</loteDistDFeInt></retDistDFeInt>";
}

const std::string& Resposta() {
  static const std::string texto = [] {
    std::ifstream f(FISC_PROJECT_ROOT "/../shared/reference/distdfe/retDistDFeInt_138_50docs.xml",
                    std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return s.empty() ? RespostaGerada() : s;
  }();
  return texto;
}

// The Base64 texts of the documents, cut out once: the reference starts
// from them.
const std::vector<std::string_view>& TextosBase64() {
  static const std::vector<std::string_view> textos = [] {
    std::vector<std::string_view> v;
    const std::string_view s = Resposta();
    for (std::size_t p = s.find("<docZip"); p != std::string_view::npos; p = s.find("<docZip", p)) {
      const std::size_t a = s.find('>', p) + 1;
      const std::size_t b = s.find("</docZip>", a);
      v.push_back(s.substr(a, b - a));
      p = b;
    }
    return v;
  }();
  return textos;
}

// A straightforward table-driven Base64 decoder, as any program would have.
std::string Base64Referencia(std::string_view t) {
  static const std::array<int8_t, 256> tabela = [] {
    std::array<int8_t, 256> a{};
    a.fill(-1);
    const std::string_view k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < k.size(); ++i) a[static_cast<unsigned char>(k[i])] = static_cast<int8_t>(i);
    return a;
  }();
  std::string out;
  out.reserve(t.size() / 4 * 3);
  uint32_t v = 0;
  int n = 0;
  for (const char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    const int8_t d = tabela[c];
    if (d < 0) continue;
    v = v << 6 | static_cast<uint32_t>(d);
    if (++n == 4) {
      out += static_cast<char>(v >> 16), out += static_cast<char>(v >> 8), out += static_cast<char>(v);
      v = 0, n = 0;
    }
  }
  if (n == 2) out += static_cast<char>(v >> 4);
  if (n == 3) out += static_cast<char>(v >> 10), out += static_cast<char>(v >> 2);
  return out;
}

// zlib's own gzip inflate (header, inflate, CRC-32 and length checks),
// into a buffer sized by the trailer's length.
std::string InflarReferencia(const std::string& gz) {
  const auto* d = reinterpret_cast<const unsigned char*>(gz.data());
  const std::size_t n = gz.size();
  const uint32_t isize = n >= 4 ? uint32_t{d[n - 4]} | uint32_t{d[n - 3]} << 8 |
                                      uint32_t{d[n - 2]} << 16 | uint32_t{d[n - 1]} << 24
                                : 0;
  std::string out(isize, '\0');
  z_stream z{};
  inflateInit2(&z, 31);
  z.next_in = const_cast<Bytef*>(d);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

void BM_TRetDistDFeInt_LerXml(benchmark::State& state) {
  const std::string& texto = Resposta();
  for (auto _ : state) {
    fisc::TRetDistDFeInt ret;
    ret.Leitor.SetArquivo(texto);
    benchmark::DoNotOptimize(ret.LerXml());
    benchmark::DoNotOptimize(ret.docZip.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_TRetDistDFeInt_LerXml)->Unit(benchmark::kMicrosecond);

// Our Base64 and gzip member reader alone, without the XML around them.
void BM_DecodificarDocZips(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view b : TextosBase64()) {
      std::string doc = fisc::DescompactarGzip(fisc::DecodificarBase64(b));
      benchmark::DoNotOptimize(doc.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Resposta().size()));
}
BENCHMARK(BM_DecodificarDocZips)->Unit(benchmark::kMicrosecond);

void BM_Referencia_Base64ZlibInflate(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view b : TextosBase64()) {
      std::string doc = InflarReferencia(Base64Referencia(b));
      benchmark::DoNotOptimize(doc.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Resposta().size()));
}
BENCHMARK(BM_Referencia_Base64ZlibInflate)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "MainComHeapEstavel.h"
