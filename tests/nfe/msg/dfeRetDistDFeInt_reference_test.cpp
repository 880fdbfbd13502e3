// Real distribution answers and documents, read by TRetDistDFeInt and
// checked against an independent reading: pugixml for the XML, zlib's own
// gzip wrapper for the inflating, and a separate Base64 decoder.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "nfe/doc/dfeConversao.h"
#include "nfe/fiscal/FiscDFeUtil.h"
#include "support/DocZip.h"
#include "nfe/msg/dfeRetDistDFeInt.h"

namespace fisc {
namespace {

namespace fs = std::filesystem;

const std::string kPasta = teste::PastaReferencia() + "/distdfe";

// --- The independent reading -----------------------------------------------

std::string LocalName(const pugi::xml_node& n) {
  const std::string nome = n.name();
  const std::size_t p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

pugi::xml_node Achar(const pugi::xml_node& raiz, const std::string& nome) {
  return raiz.find_node([&](const pugi::xml_node& n) { return LocalName(n) == nome; });
}

std::string Campo(const pugi::xml_node& raiz, const std::string& nome) {
  return Achar(raiz, nome).child_value();
}

std::string DecodificarBase64Referencia(const std::string& texto) {
  std::string out;
  int valor = 0, n = 0;
  for (char c : texto) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    valor = (valor << 6) | v;
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>((valor >> n) & 0xFF);
    }
  }
  return out;
}

std::string GunzipReferencia(const std::string& dados) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  inflateEnd(&z);
  EXPECT_EQ(r, Z_STREAM_END);
  return out;
}

// Date-times as the reader keeps them: the first 19 characters.
std::string Momento(TDateTime v) { return v == 0 ? "" : DataHoraXML(v); }
std::string Momento(const std::string& xml) { return xml.substr(0, 19); }

template <class E>
E CodigoReferencia(const std::string& codigo) {
  return DeCodigo<E>(codigo);  // the code tables are tested on their own
}

// Every view field the document's element defines, against pugixml.
void ConferirDocumento(const TdocZipCollectionItem& item, const std::string& contexto) {
  SCOPED_TRACE(contexto);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(item.InfZip.c_str()));
  const pugi::xml_node raiz = doc.document_element();
  const std::string nome = LocalName(raiz);

  // The item's XML is the element itself, parseable on its own.
  pugi::xml_document so;
  ASSERT_TRUE(so.load_string(std::string(item.XML).c_str())) << "XML of " << nome;
  EXPECT_EQ(LocalName(so.document_element()), nome);

  if (nome == "resNFe") {
    const TresNFe& v = item.resNFe;
    EXPECT_EQ(v.chNFe, Campo(raiz, "chNFe"));
    const std::string cnpj = Campo(raiz, "CNPJ");
    EXPECT_EQ(v.CNPJCPF, cnpj.empty() ? Campo(raiz, "CPF") : cnpj);
    EXPECT_EQ(v.xNome, Campo(raiz, "xNome"));
    EXPECT_EQ(v.IE, Campo(raiz, "IE"));
    EXPECT_EQ(Momento(v.dhEmi), Momento(Campo(raiz, "dhEmi")));
    EXPECT_EQ(ParaCodigo(v.tpNF), Campo(raiz, "tpNF"));
    EXPECT_DOUBLE_EQ(v.vNF, Achar(raiz, "vNF").text().as_double());
    EXPECT_EQ(v.digVal, Campo(raiz, "digVal"));
    EXPECT_EQ(Momento(v.dhRecbto), Momento(Campo(raiz, "dhRecbto")));
    EXPECT_EQ(v.nProt, Campo(raiz, "nProt"));
    EXPECT_EQ(v.cSitNFe, CodigoReferencia<TdfeSituacaoNFe>(Campo(raiz, "cSitNFe")));
  } else if (nome == "resEvento") {
    const TresEvento& v = item.resEvento;
    EXPECT_EQ(v.cOrgao, Achar(raiz, "cOrgao").text().as_int());
    EXPECT_EQ(v.chNFe, Campo(raiz, "chNFe"));
    EXPECT_EQ(v.CNPJCPF, Campo(raiz, "CNPJ") + Campo(raiz, "CPF"));
    EXPECT_EQ(Momento(v.dhEvento), Momento(Campo(raiz, "dhEvento")));
    EXPECT_EQ(v.tpEvento, CodigoReferencia<TdfeTpEvento>(Campo(raiz, "tpEvento")));
    EXPECT_EQ(v.nSeqEvento, Achar(raiz, "nSeqEvento").text().as_int());
    EXPECT_EQ(v.xEvento, Campo(raiz, "xEvento"));
    EXPECT_EQ(Momento(v.dhRecbto), Momento(Campo(raiz, "dhRecbto")));
    EXPECT_EQ(v.nProt, Campo(raiz, "nProt"));
  } else if (nome == "nfeProc") {
    const TresNFe& v = item.resNFe;
    const std::string id = Achar(raiz, "infNFe").attribute("Id").value();
    EXPECT_EQ("NFe" + v.chNFe, id);
    const pugi::xml_node emit = Achar(raiz, "emit");
    EXPECT_EQ(v.CNPJCPF, Campo(emit, "CNPJ") + Campo(emit, "CPF"));
    EXPECT_EQ(v.xNome, Campo(emit, "xNome"));
    EXPECT_EQ(v.IE, Campo(emit, "IE"));
    const pugi::xml_node ide = Achar(raiz, "ide");
    EXPECT_EQ(Momento(v.dhEmi), Momento(Campo(ide, "dhEmi")));
    EXPECT_EQ(ParaCodigo(v.tpNF), Campo(ide, "tpNF"));
    EXPECT_DOUBLE_EQ(v.vNF, Achar(Achar(raiz, "total"), "vNF").text().as_double());
    const pugi::xml_node prot = Achar(raiz, "infProt");
    EXPECT_EQ(v.digVal, Campo(prot, "digVal"));
    EXPECT_EQ(v.nProt, Campo(prot, "nProt"));
    EXPECT_EQ(Momento(v.dhRecbto), Momento(Campo(prot, "dhRecbto")));
    const int cStat = Achar(prot, "cStat").text().as_int();
    EXPECT_EQ(v.cSitNFe, cStat == 101 ? snCancelada : cStat == 110 ? snDenegado : snAutorizado);
  } else if (nome == "procEventoNFe") {
    const TprocEvento& v = item.procEvento;
    const pugi::xml_node inf = Achar(Achar(raiz, "evento"), "infEvento");
    EXPECT_EQ(v.Id, inf.attribute("Id").value());
    EXPECT_EQ(v.cOrgao, Achar(inf, "cOrgao").text().as_int());
    EXPECT_EQ(ParaCodigo(v.tpAmb), Campo(inf, "tpAmb"));
    EXPECT_EQ(v.CNPJ, Campo(inf, "CNPJ"));
    EXPECT_EQ(v.chNFe, Campo(inf, "chNFe"));
    EXPECT_EQ(Momento(v.dhEvento), Momento(Campo(inf, "dhEvento")));
    EXPECT_EQ(v.tpEvento, CodigoReferencia<TdfeTpEvento>(Campo(inf, "tpEvento")));
    EXPECT_EQ(v.nSeqEvento, Achar(inf, "nSeqEvento").text().as_int());
    EXPECT_EQ(v.verEvento, Campo(inf, "verEvento"));
    const pugi::xml_node det = Achar(inf, "detEvento");
    EXPECT_EQ(v.detEvento.versao, det.attribute("versao").value());
    EXPECT_EQ(v.detEvento.descEvento, Campo(det, "descEvento"));
    EXPECT_EQ(v.detEvento.xJust, Campo(det, "xJust"));
    const pugi::xml_node ret = Achar(Achar(raiz, "retEvento"), "infEvento");
    const TprocEvento_RetInfEvento& r = v.RetinfEvento;
    EXPECT_EQ(r.Id, ret.attribute("Id").value());
    EXPECT_EQ(r.verAplic, Campo(ret, "verAplic"));
    EXPECT_EQ(r.cStat, Achar(ret, "cStat").text().as_int());
    EXPECT_EQ(r.xMotivo, Campo(ret, "xMotivo"));
    EXPECT_EQ(r.chNFe, Campo(ret, "chNFe"));
    EXPECT_EQ(r.xEvento, Campo(ret, "xEvento"));
    EXPECT_EQ(r.CNPJDest, Campo(ret, "CNPJDest"));
    EXPECT_EQ(Momento(r.dhRegEvento), Momento(Campo(ret, "dhRegEvento")));
    EXPECT_EQ(r.nProt, Campo(ret, "nProt"));
  } else {
    ADD_FAILURE() << "unexpected document " << nome;
  }
}

class ReferenciaDistDFe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kPasta)) GTEST_SKIP() << "no reference folder " << kPasta;
  }
};

// --- Tests ------------------------------------------------------------------

TEST_F(ReferenciaDistDFe, RespostasCompletas) {
  for (const char* nome : {"retDistDFeInt_138_50docs.xml", "soap_retDistDFeInt_138_50docs.xml",
                           "soap_retDistDFeInt_137_consNSU.xml",
                           "soap_retDistDFeInt_137_consChNFe.xml"}) {
    SCOPED_TRACE(nome);
    const std::string caminho = kPasta + "/" + nome;
    TRetDistDFeInt ret;
    ASSERT_TRUE(ret.LerXMLFromFile(caminho));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(caminho.c_str()));
    const pugi::xml_node raiz = Achar(doc, "retDistDFeInt");
    EXPECT_EQ(ret.versao, raiz.attribute("versao").value());
    EXPECT_EQ(ParaCodigo(ret.tpAmb), Campo(raiz, "tpAmb"));
    EXPECT_EQ(ret.verAplic, Campo(raiz, "verAplic"));
    EXPECT_EQ(ret.cStat, Achar(raiz, "cStat").text().as_int());
    EXPECT_EQ(ret.xMotivo, Campo(raiz, "xMotivo"));
    EXPECT_EQ(Momento(ret.dhResp), Momento(Campo(raiz, "dhResp")));
    EXPECT_EQ(ret.ultNSU, Campo(raiz, "ultNSU"));
    EXPECT_EQ(ret.maxNSU, Campo(raiz, "maxNSU"));

    int i = 0;
    for (const pugi::xml_node& z : raiz.find_node([](const pugi::xml_node& n) {
                                          return LocalName(n) == "loteDistDFeInt";
                                        }).children()) {
      ASSERT_LT(i, ret.docZip.Count());
      const TdocZipCollectionItem& item = ret.docZip[i++];
      EXPECT_EQ(item.NSU, z.attribute("NSU").value());
      bool ok = false;
      EXPECT_EQ(item.schema, DeCodigo<TdfeTipoSchema>(z.attribute("schema").value(), ok));
      EXPECT_TRUE(ok) << "a live schema name: " << z.attribute("schema").value();
      EXPECT_EQ(item.InfZip, GunzipReferencia(DecodificarBase64Referencia(z.child_value())));
      ConferirDocumento(item, item.NSU);
    }
    EXPECT_EQ(i, ret.docZip.Count());
    if (ret.cStat == 138) {
      EXPECT_EQ(ret.docZip.Count(), 50);
    }
  }
}

// The decoded documents stored beside the answer are byte for byte what
// the reader inflates for the same NSU.
TEST_F(ReferenciaDistDFe, DocumentosDecodificadosConferem) {
  TRetDistDFeInt ret;
  ASSERT_TRUE(ret.LerXMLFromFile(kPasta + "/retDistDFeInt_138_50docs.xml"));
  std::map<std::string, const TdocZipCollectionItem*> porNSU;
  for (const TdocZipCollectionItem& item : ret.docZip) porNSU[item.NSU] = &item;

  int conferidos = 0;
  for (const auto& e : fs::directory_iterator(kPasta)) {
    const std::string nome = e.path().filename().string();
    if (!nome.starts_with("docZip_NSU")) continue;
    const std::string nsu = nome.substr(10, 15);
    SCOPED_TRACE(nome);
    ASSERT_TRUE(porNSU.count(nsu));
    EXPECT_EQ(porNSU[nsu]->InfZip, teste::LerArquivo(e.path().string()));
    ++conferidos;
  }
  EXPECT_GT(conferidos, 0);
}

// Real processed events, delivered the way the service delivers them.
TEST_F(ReferenciaDistDFe, EventosReaisComoDocZip) {
  int lidos = 0;
  for (const auto& e : fs::directory_iterator(kPasta)) {
    const std::string nome = e.path().filename().string();
    const std::string texto = teste::LerArquivo(e.path().string());
    if (nome.starts_with("soap_") || texto.find("<procEventoNFe") == std::string::npos) continue;
    SCOPED_TRACE(nome);
    TRetDistDFeInt ret;
    ret.Leitor.SetArquivo(teste::RetDist(teste::DocZip("000000000000001", "procEventoNFe_v1.00.xsd", texto)));
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.docZip.Count(), 1);
    EXPECT_EQ(ret.docZip[0].InfZip, texto);
    ConferirDocumento(ret.docZip[0], nome);
    ++lidos;
  }
  EXPECT_GT(lidos, 0);
}

}  // namespace
}  // namespace fisc
