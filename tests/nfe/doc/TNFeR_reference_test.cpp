// Every real invoice of the reference folder (layouts 2.00, 3.00, 3.10 and
// 4.00; nfeProc, enviNFe, bare NFe, with and without namespace) is read and
// compared with an independent reading of the same file by pugixml.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/doc/TNFeR.h"

namespace fisc {
namespace {

namespace fs = std::filesystem;

fs::path PastaReferencia() { return fs::path(FISC_PROJECT_ROOT) / ".." / "shared/reference/nfe"; }

std::string LerArquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first invoice of a file as the invoice collection hands it over:
// through the first </nfeProc> when there is one, else through </NFe>.
std::string PrimeiraNota(const std::string& texto) {
  for (std::string_view fim : {"</nfeProc>", "</NFe>"}) {
    const std::size_t p = texto.find(fim);
    if (p != std::string::npos) return texto.substr(0, p + fim.size());
  }
  return texto;
}

// A decimal text as an exact count of ten-thousandths ("12.9" -> 129000),
// without going through a double.
Currency Dinheiro(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  const std::size_t ponto = s.find('.');
  std::string_view inteira = s.substr(0, ponto);
  std::string fracao(ponto == std::string_view::npos ? "" : s.substr(ponto + 1));
  fracao.resize(4, '0');
  int64_t i = 0, f = 0;
  std::from_chars(inteira.data(), inteira.data() + inteira.size(), i);
  std::from_chars(fracao.data(), fracao.data() + fracao.size(), f);
  return Currency::FromRaw(i * 10000 + f);
}

std::string SemQuebras(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
          s.end());
  const auto ini = s.find_first_not_of(' ');
  const auto fim = s.find_last_not_of(' ');
  return ini == std::string::npos ? std::string() : s.substr(ini, fim - ini + 1);
}

int Inteiro(const char* s) {
  int v = 0;
  std::from_chars(s, s + std::char_traits<char>::length(s), v);
  return v;
}

std::vector<fs::path> Arquivos() {
  std::vector<fs::path> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PastaReferencia(), ec))
    if (e.is_regular_file()) r.push_back(e.path());
  std::sort(r.begin(), r.end());
  return r;
}

// The same document written another way XML allows.
enum class Grafia { Original, Reindentada, ComPrefixo };

std::string Reescrita(const std::string& texto, Grafia g) {
  if (g == Grafia::Original) return texto;
  pugi::xml_document d;
  d.load_string(texto.c_str());
  if (g == Grafia::ComPrefixo) {
    // Every element under a prefix bound to the layout's namespace.
    d.document_element().append_attribute("xmlns:n") = "http://www.portalfiscal.inf.br/nfe";
    std::vector<pugi::xml_node> pilha{d.document_element()};
    while (!pilha.empty()) {
      pugi::xml_node n = pilha.back();
      pilha.pop_back();
      n.set_name(("n:" + std::string(n.name())).c_str());
      for (pugi::xml_node f : n.children())
        if (f.type() == pugi::node_element) pilha.push_back(f);
    }
  }
  std::ostringstream s;
  // Re-indented: every tag on its own line, every attribute on its own
  // line, tabs, as an editor's "format document" writes it.
  d.save(s, "\t", pugi::format_indent | pugi::format_indent_attributes);
  return s.str();
}

void ConfereComPugixml(const fs::path& caminho, Grafia grafia) {
    const std::string original = LerArquivo(caminho);
    const std::string texto = Reescrita(original, grafia);

    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(original.c_str()));
    const pugi::xml_node inf = xml.select_node("//infNFe").node();
    ASSERT_TRUE(inf);
    const pugi::xml_node ide = inf.child("ide");
    const pugi::xml_node emit = inf.child("emit");

    TNFe nfe;
    TNFeR r(nfe);
    r.Leitor.SetArquivo(PrimeiraNota(texto));
    ASSERT_NO_THROW(r.LerXml());

    std::string chave = inf.attribute("Id").value();
    chave.erase(0, 3);
    EXPECT_EQ(nfe.infNFe.ID, chave);
    EXPECT_EQ(nfe.infNFe.VersaoStr(),
              std::string("versao=\"") + inf.attribute("versao").value() + "\"");
    EXPECT_EQ(nfe.Ide.nNF, Inteiro(ide.child_value("nNF")));
    EXPECT_EQ(nfe.Ide.serie, Inteiro(ide.child_value("serie")));
    EXPECT_EQ(nfe.Ide.modelo, Inteiro(ide.child_value("mod")));
    EXPECT_NE(nfe.Ide.dEmi, 0.0) << "emission date of the layout's version";
    const std::string emitDoc =
        emit.child("CNPJ") ? emit.child_value("CNPJ") : emit.child_value("CPF");
    EXPECT_EQ(nfe.Emit.CNPJCPF, emitDoc);
    EXPECT_EQ(nfe.Emit.xNome, SemQuebras(emit.child_value("xNome")));
    if (const pugi::xml_node dest = inf.child("dest")) {
      const std::string destDoc =
          dest.child("CNPJ") ? dest.child_value("CNPJ") : dest.child_value("CPF");
      EXPECT_EQ(nfe.Dest.CNPJCPF, destDoc);
    }

    std::vector<pugi::xml_node> dets;
    for (pugi::xml_node d : inf.children("det")) dets.push_back(d);
    ASSERT_EQ(nfe.Det.Count(), static_cast<int>(dets.size()));
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      const pugi::xml_node prod = dets[static_cast<std::size_t>(i)].child("prod");
      const TProd& p = nfe.Det[i].Prod;
      EXPECT_EQ(p.nItem, i + 1);
      EXPECT_EQ(p.cProd, SemQuebras(prod.child_value("cProd")));
      EXPECT_EQ(SemQuebras(p.xProd), SemQuebras(prod.child_value("xProd")));
      EXPECT_EQ(p.qCom, Dinheiro(prod.child_value("qCom")));
      EXPECT_EQ(p.vProd, Dinheiro(prod.child_value("vProd")));
    }

    EXPECT_EQ(nfe.Total.ICMSTot.vNF,
              Dinheiro(inf.child("total").child("ICMSTot").child_value("vNF")));

    const pugi::xml_node cobr = inf.child("cobr");
    int dups = 0;
    for ([[maybe_unused]] pugi::xml_node d : cobr.children("dup")) ++dups;
    EXPECT_EQ(nfe.Cobr.Dup.Count(), dups);

    // Payments: one per pag group up to layout 3.10, one per detPag in 4.00.
    std::vector<pugi::xml_node> pagamentos;
    const double versao = nfe.infNFe.Versao();
    for (pugi::xml_node pag : inf.children("pag")) {
      if (versao >= 4 && pag.child("detPag")) {
        for (pugi::xml_node d : pag.children("detPag")) pagamentos.push_back(d);
      } else if (versao >= 3) {
        pagamentos.push_back(pag);
      }
    }
    ASSERT_EQ(nfe.pag.Count(), static_cast<int>(pagamentos.size()));
    // (A 3.10 file that wrongly holds detPag gets the first vPag inside pag.)
    for (int i = 0; i < nfe.pag.Count(); ++i) {
      const pugi::xml_node vPag =
          pagamentos[static_cast<std::size_t>(i)].select_node(".//vPag").node();
      EXPECT_EQ(nfe.pag[i].vPag, Dinheiro(vPag.child_value()));
    }

    if (const pugi::xml_node prot = xml.select_node("//protNFe/infProt").node()) {
      EXPECT_EQ(nfe.procNFe.cStat, Inteiro(prot.child_value("cStat")));
      EXPECT_EQ(nfe.procNFe.nProt, prot.child_value("nProt"));
      EXPECT_EQ(nfe.procNFe.chNFe, prot.child_value("chNFe"));
    }
}

TEST(TNFeRReferencia, EveryReferenceInvoiceReadsLikePugixmlSeesIt) {
  if (!fs::is_directory(PastaReferencia())) GTEST_SKIP() << "no reference folder";
  const std::vector<fs::path> arquivos = Arquivos();
  ASSERT_FALSE(arquivos.empty());
  for (const fs::path& caminho : arquivos) {
    SCOPED_TRACE(caminho.filename().string());
    ConfereComPugixml(caminho, Grafia::Original);
  }
}

// A file re-indented or written with a namespace prefix still validates and
// is the same invoice: every item, every total, the protocol.
TEST(TNFeRReferencia, ReindentedAndPrefixedInvoicesReadTheSame) {
  if (!fs::is_directory(PastaReferencia())) GTEST_SKIP() << "no reference folder";
  for (const fs::path& caminho : Arquivos()) {
    SCOPED_TRACE(caminho.filename().string());
    {
      SCOPED_TRACE("reindentada");
      ConfereComPugixml(caminho, Grafia::Reindentada);
    }
    {
      SCOPED_TRACE("com prefixo");
      ConfereComPugixml(caminho, Grafia::ComPrefixo);
    }
  }
}

}  // namespace
}  // namespace fisc
