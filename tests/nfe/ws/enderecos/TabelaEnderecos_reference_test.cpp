// The compiled endpoint tables against the published lists they were
// generated from (../shared/reference/endpoints beside the project).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "nfe/fiscal/FiscDFeUtil.h"
#include "nfe/ws/enderecos/TabelaEnderecos.h"

namespace fisc::enderecos {
namespace {

namespace fs = std::filesystem;

fs::path PastaListas() {
  return fs::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "endpoints";
}

std::string Aparado(std::string s) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && branco(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && branco(s[i])) ++i;
  return s.substr(i);
}

class ListasPublicadas : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(PastaListas())) GTEST_SKIP() << "sem " << PastaListas();
  }

  const pugi::xml_document& Lista(const std::string& arquivo) {
    auto it = docs_.find(arquivo);
    if (it == docs_.end()) {
      it = docs_.emplace(arquivo, std::make_unique<pugi::xml_document>()).first;
      const auto r = it->second->load_file((PastaListas() / arquivo).c_str());
      EXPECT_TRUE(r) << arquivo << ": " << r.description();
    }
    return *it->second;
  }

  // The text at "file SIGLA/ambiente/element", or nullopt when absent.
  std::optional<std::string> Publicado(std::string_view fonte) {
    const std::size_t espaco = fonte.find(' ');
    const std::size_t b1 = fonte.find('/', espaco);
    const std::size_t b2 = fonte.find('/', b1 + 1);
    if (espaco == fonte.npos || b1 == fonte.npos || b2 == fonte.npos) return std::nullopt;
    const std::string arquivo(fonte.substr(0, espaco));
    const std::string sigla(fonte.substr(espaco + 1, b1 - espaco - 1));
    const std::string ambiente(fonte.substr(b1 + 1, b2 - b1 - 1));
    const std::string elemento(fonte.substr(b2 + 1));
    for (pugi::xml_node uf : Lista(arquivo).child("WS").children("UF"))
      if (Aparado(uf.child_value("sigla")) == sigla) {
        const pugi::xml_node e = uf.child(ambiente.c_str()).child(elemento.c_str());
        if (e) return Aparado(e.child_value());
      }
    return std::nullopt;
  }

  std::map<std::string, std::unique_ptr<pugi::xml_document>> docs_;
};

TEST_F(ListasPublicadas, CadaEnderecoCompiladoEOPublicado) {
  int conferidos = 0;
  for (const EntradaEndereco& e : TodasAsEntradas())
    for (const EnderecoPublicado* p : {&e.homologacao, &e.producao}) {
      if (p->url.empty()) {
        EXPECT_TRUE(p->fonte.empty()) << p->fonte;
        continue;
      }
      const std::optional<std::string> publicado = Publicado(p->fonte);
      ASSERT_TRUE(publicado.has_value()) << "não está na lista: " << p->fonte;
      EXPECT_EQ(*publicado, p->url) << p->fonte;
      ++conferidos;
    }
  EXPECT_GT(conferidos, 1000);
}

// Layout 4.00 takes the lists whole: every service the component knows that
// a 4.00 list publishes is compiled.
TEST_F(ListasPublicadas, Listas400Inteiras) {
  std::set<std::string> compiladas;
  for (const EntradaEndereco& e : TodasAsEntradas())
    if (e.familia == Familia::v400)
      for (const EnderecoPublicado* p : {&e.homologacao, &e.producao})
        compiladas.insert(std::string(p->fonte));
  const std::set<std::string> foraDoComponente = {"NfeConsultaQR", "RecepcaoEPEC",
                                                  "EPECStatusServico"};
  int publicados = 0;
  for (const char* arquivo : {"wsnfe_4.00_mod55.xml", "wsnfe_4.00_mod65.xml"})
    for (pugi::xml_node uf : Lista(arquivo).child("WS").children("UF"))
      for (const char* ambiente : {"homologacao", "producao"})
        for (pugi::xml_node e : uf.child(ambiente).children()) {
          if (foraDoComponente.count(e.name()) || Aparado(e.child_value()).empty()) continue;
          const std::string fonte = std::string(arquivo) + " " +
                                    Aparado(uf.child_value("sigla")) + "/" + ambiente + "/" +
                                    e.name();
          EXPECT_TRUE(compiladas.count(fonte)) << "não compilado: " << fonte;
          ++publicados;
        }
  EXPECT_GT(publicados, 100);
}

TEST_F(ListasPublicadas, Autorizadores400) {
  std::ifstream f(PastaListas() / "autorizadores.json");
  const auto j = nlohmann::json::parse(f);
  int ufs = 0;
  for (const AutorizadorDaUF& a : Autorizadores400()) {
    const std::string sigla = UFDoCodigo(a.uf);
    ASSERT_FALSE(sigla.empty()) << a.uf;
    EXPECT_EQ(j["55"][sigla].get<std::string>(), NomeDaTabela(a.nfe)) << sigla;
    EXPECT_EQ(j["65"][sigla].get<std::string>(), NomeDaTabela(a.nfce)) << sigla;
    ++ufs;
  }
  EXPECT_EQ(ufs, 27);
}

}  // namespace
}  // namespace fisc::enderecos
