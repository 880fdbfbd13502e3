// The reader looks tags up through an index once it has scanned a text
// about once; these tests hold it to the plain rules (first occurrence,
// found by a scan of the text) on texts read many times, so both ways of
// finding a tag are checked and must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/xml/TLeitor.h"

namespace fisc {
namespace {

std::string_view Aparar(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string Maiusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The reading rules written as plainly as possible, with std::string::find
// on whole texts: the reference the reader must match.
struct Modelo {
  std::array<std::string, TLeitor::kNiveis> nivel;
  std::string grupo;

  std::string Extrai(int n, std::string_view tagInicio, std::string_view tagFim, int item) {
    const std::string ini(Aparar(tagInicio));
    std::string fim(Aparar(tagFim));
    if (fim.empty()) fim = ini;
    const std::string& texto = nivel[static_cast<size_t>(n - 1)];
    size_t pos = 0;
    for (int k = 1; k < item; ++k) {
      const size_t p = texto.find("</" + fim + ">", pos);
      pos = p == std::string::npos ? std::min(texto.size(), pos + fim.size() + 2)
                                   : p + fim.size() + 3;
    }
    auto fechamento = [&](const std::string& t) {
      const size_t p = t.find("</" + fim + ">");
      return p != std::string::npos ? p : t.find("</" + fim + ":");
    };
    std::string t = texto.substr(pos);
    const size_t pf = fechamento(t);
    t = t.substr(0, pf == std::string::npos ? fim.size() + 3 : pf + fim.size() + 4);
    size_t pi = t.find("<" + ini + ">");
    if (pi == std::string::npos) pi = t.find("<" + ini + " ");
    if (pi == std::string::npos) pi = t.find("<" + ini + ":");
    std::string r;
    if (pi != std::string::npos) {
      t = t.substr(pi);
      const size_t pf2 = fechamento(t);
      r = t.substr(0, pf2 == std::string::npos ? fim.size() + 2 : pf2 + fim.size() + 3);
      while (!r.empty() && static_cast<unsigned char>(r.back()) <= ' ') r.pop_back();
    }
    nivel[static_cast<size_t>(n)] = r;
    grupo = r;
    return r;
  }

  std::string Campo(std::string_view tag, std::string_view parada) const {
    const std::string g = Maiusculas(grupo);
    const std::string t = Maiusculas(Aparar(tag));
    const std::string s = Maiusculas(Aparar(parada));
    const size_t p = g.find("<" + t + ">");
    if (p == std::string::npos) return "";
    size_t stop = p;
    if (!s.empty()) {
      stop = g.find("<" + s + ">");
      if (stop == std::string::npos) stop = p;
    }
    if (stop < p) return "";
    const size_t ini = p + t.size() + 2;
    const size_t fecha = g.find("</" + t + ">");
    if (fecha == std::string::npos || fecha <= ini) return "";
    return std::string(Aparar(std::string_view(grupo).substr(ini, fecha - ini)));
  }
};

// Names that share prefixes and differ only in case, prefixed forms, and
// names holding the characters that end a tag name (searched by scanning).
const char* const kNomes[] = {"a",    "A",    "ab",  "aB",     "det", "Det", "DET", "ICMS",
                              "icms", "ICMS00", "x", "ns",     "a:b", "",    " a ", "a b",
                              "<a",   "a>",   "/a",  "a/",     "v",   "V",   "/",   "\t"};

class Gerador {
 public:
  explicit Gerador(unsigned semente) : rng_(semente) {}
  int Ate(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string Nome() { return kNomes[Ate(static_cast<int>(std::size(kNomes)))]; }
  // A text to search that starts like a tag mark, whole or cut inside the
  // name.
  std::string Marca() {
    static const char* const fins[] = {">", " ", ":", "", " x=", "/>"};
    return std::string(Ate(3) == 0 ? "</" : "<") + Nome() + fins[Ate(static_cast<int>(std::size(fins)))];
  }

  // Nested groups and fields, some left open or closed by another name,
  // with stray mark characters in between.
  std::string Texto(int profundidade = 0) {
    static const char* const soltos[] = {"<", ">", "</", "/>", " ", ":", "\"", "=", "\r\n"};
    std::string s;
    for (int i = Ate(6); i > 0; --i) {
      const std::string t = Nome();
      const int k = Ate(10);
      if (k < 4 && profundidade < 4) {
        s += "<" + t + (Ate(3) == 0 ? " x=\"1\"" : "") + (Ate(8) == 0 ? ":" : "") + ">" +
             Texto(profundidade + 1);
        if (Ate(10) != 0) s += "</" + (Ate(6) != 0 ? t : Nome()) + (Ate(12) != 0 ? ">" : ":");
      } else if (k < 7) {
        s += "<" + t + ">" + std::to_string(Ate(1000)) + "</" + (Ate(8) != 0 ? t : Nome()) + ">";
      } else if (k < 9) {
        s += soltos[Ate(static_cast<int>(std::size(soltos)))];
      } else {
        s += "<" + t + "/>";
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST(TLeitorBusca, ManyReadsOfOneTextFollowThePlainRules) {
  Gerador g(20240611);
  int comparados = 0;
  // Field lists read in one pass, kept across documents as an invoice
  // reader keeps them: names that the index files (some the same name in
  // another case) and every name of the generator.
  static constexpr std::string_view kIndexaveis[] = {"a", "A", "ab", "aB", "det", "Det", "DET", "ICMS",
                                                     "icms", "ICMS00", "x", "ns", "v", "V", "zz"};
  std::vector<std::string_view> todos(std::begin(kNomes), std::end(kNomes));
  TLeitor::Campos listas[] = {TLeitor::Campos(kIndexaveis), TLeitor::Campos(todos)};
  std::vector<std::string_view> conteudos;
  for (int doc = 0; doc < 300; ++doc) {
    std::string texto;
    for (int i = 1 + g.Ate(12); i > 0; --i) texto += g.Texto();
    TLeitor l;
    Modelo m;
    l.SetArquivo(texto);
    // Half the documents are indexed from the start, so that the index and
    // its per-name positions see reads in every order.
    if (doc % 2 == 0) l.IndexarArquivo();
    m.nivel[0] = texto;
    for (int op = 0; op < 150; ++op) {
      const int k = g.Ate(100);
      if (k < 5) {
        const std::string marca = g.Marca();
        const size_t de = static_cast<size_t>(g.Ate(static_cast<int>(m.nivel[0].size()) + 2));
        ASSERT_EQ(l.AcharNoArquivo(marca, de), m.nivel[0].find(marca, de))
            << "doc " << doc << " op " << op << " AcharNoArquivo('" << marca << "', " << de << ")";
      } else if (k < 35) {
        const int n = 1 + g.Ate(4);
        const std::string ini = g.Nome();
        const std::string fim = g.Ate(4) == 0 ? g.Nome() : "";
        const int item = g.Ate(5);
        ASSERT_EQ(l.rExtrai(n, ini, fim, item), m.Extrai(n, ini, fim, item))
            << "doc " << doc << " op " << op << " rExtrai(" << n << ", '" << ini << "', '" << fim
            << "', " << item << ")";
      } else if (k < 45) {
        const size_t qual = static_cast<size_t>(g.Ate(2));
        const std::vector<std::string_view> nomes =
            qual == 0 ? std::vector<std::string_view>(std::begin(kIndexaveis), std::end(kIndexaveis)) : todos;
        conteudos.assign(nomes.size(), "?");
        l.rConteudos(listas[qual], conteudos);
        for (size_t i = 0; i < nomes.size(); ++i)
          ASSERT_EQ(conteudos[i], m.Campo(nomes[i], ""))
              << "doc " << doc << " op " << op << " rConteudos: '" << nomes[i] << "'";
      } else if (k < 95) {
        const std::string tag = g.Nome();
        const std::string parada = g.Ate(4) == 0 ? g.Nome() : "";
        ASSERT_EQ(l.rCampo(tcEsp, tag, parada).AsString(), m.Campo(tag, parada))
            << "doc " << doc << " op " << op << " rCampo('" << tag << "', '" << parada << "')";
      } else if (k < 97) {
        // Reading a copy must not disturb the original or its results.
        TLeitor copia = l;
        const std::string tag = g.Nome();
        ASSERT_EQ(copia.rCampo(tcEsp, tag).AsString(), m.Campo(tag, ""));
      } else {
        // A new document: groups cut before stay as they were.
        texto = g.Texto() + g.Texto();
        l.SetArquivo(texto);
        if (g.Ate(2) == 0) l.IndexarArquivo();
        m.nivel[0] = texto;
      }
      ++comparados;
    }
  }
  EXPECT_EQ(comparados, 300 * 150);
}

TEST(TLeitorBusca, PiecesOfAnIndexedDocumentReadLikeTheirOwnText) {
  // One reader takes piece after piece of an indexed document, as the item
  // reader does, forward and sometimes back; each piece must read exactly
  // as a fresh reader of a copy of its text.
  Gerador g(7321);
  for (int doc = 0; doc < 100; ++doc) {
    std::string texto;
    for (int i = 2 + g.Ate(10); i > 0; --i) texto += g.Texto();
    TLeitor origem;
    origem.SetArquivo(texto);
    origem.IndexarArquivo();
    TLeitor pedaco;
    for (int p = 0; p < 12; ++p) {
      const size_t a = static_cast<size_t>(g.Ate(static_cast<int>(texto.size()) + 1));
      const size_t b = a + static_cast<size_t>(g.Ate(static_cast<int>(texto.size() - a) + 1));
      const std::string_view parte = origem.Arquivo().substr(a, b - a);
      pedaco.SetArquivo(origem, parte);
      TLeitor copia;
      copia.SetArquivo(std::string(parte));
      ASSERT_EQ(pedaco.Arquivo(), parte);
      // Levels and the group cut from an earlier piece stay as they were, so
      // only those cut from this piece are compared.
      int cortados = 0;
      for (int op = 0; op < 40; ++op) {
        const std::string nome = g.Nome();
        if (g.Ate(3) == 0) {
          const int n = 1 + g.Ate(cortados + 1);
          cortados = std::max(cortados, n);
          const int item = g.Ate(4);
          ASSERT_EQ(pedaco.rExtrai(n, nome, "", item), copia.rExtrai(n, nome, "", item))
              << "doc " << doc << " piece " << p << " rExtrai(" << n << ", '" << nome << "')";
        } else if (g.Ate(4) == 0) {
          const std::string marca = g.Marca();
          ASSERT_EQ(pedaco.AcharNoArquivo(marca), copia.AcharNoArquivo(marca)) << marca;
        } else if (cortados > 0) {  // the group read is one cut from this piece
          ASSERT_EQ(pedaco.rCampo(tcEsp, nome).AsString(), copia.rCampo(tcEsp, nome).AsString())
              << "doc " << doc << " piece " << p << " rCampo('" << nome << "')";
        }
      }
    }
  }
  TLeitor a, b;
  a.SetArquivo("<x>1</x>");
  EXPECT_THROW(b.SetArquivo(a, std::string_view("<x>1</x>")), std::invalid_argument)
      << "a piece must lie in the origin's text";
}

TEST(TLeitorBusca, TextsDenserInMarksThanInvoices) {
  // Every byte a mark: the index outgrows its first estimate, in texts short
  // and long.
  for (size_t n : {size_t{81}, size_t{100}, size_t{300}, size_t{1000}}) {
    const std::string t = std::string(n, '<') + "<a>1</a>";
    TLeitor l;
    l.SetArquivo(t);
    l.IndexarArquivo();
    l.SetGrupoArquivo();
    EXPECT_EQ(l.rCampo(tcStr, "a").AsString(), "1") << n;
    EXPECT_EQ(l.AcharNoArquivo("<a>"), n) << n;
  }
  std::string t(5000, '<');
  t += "<a>1</a><b x=\"2\">3</b>";
  TLeitor l;
  l.SetArquivo(t);
  l.IndexarArquivo();
  l.SetGrupoArquivo();
  EXPECT_EQ(l.rCampo(tcStr, "a").AsString(), "1");
  EXPECT_EQ(l.AcharNoArquivo("<a>"), 5000u);
  EXPECT_EQ(l.AcharNoArquivo("<b "), 5008u);
  EXPECT_EQ(l.rExtrai(1, "b"), "<b x=\"2\">3</b>");
}

TEST(TLeitorBusca, LongNamesManyNamesAndANameRunningToTheEnd) {
  // Names longer than the index's quick window, more distinct marks than
  // it remembers, and a last '<' whose name runs to the end of the text,
  // far enough from it to lie in the index's blocks: each read must agree
  // with the plain rules.
  std::vector<std::string> nomes;
  for (size_t n = 1; n <= 40; ++n) nomes.push_back(std::string(n, 'q') + "Z");
  for (int i = 0; i < 1500; ++i) nomes.push_back("n" + std::to_string(i));
  std::string texto;
  for (size_t i = 0; i < nomes.size(); ++i) {
    const std::string& t = nomes[i];
    const std::string v = std::to_string(i);
    texto += i % 3 == 0 ? "<" + t + " a=\"" + v + "\">" + v + "</" + t + ">"
             : i % 3 == 1 ? "<" + t + ">" + v + "</" + t + ":x>"
                          : "<" + t + ">" + v + "</" + t + ">";
  }
  const std::string caudas[] = {std::string("<") + std::string(200, 'w'), "<a", ""};
  for (const std::string& cauda : caudas) {
    const std::string doc = texto + cauda;
    TLeitor l;
    l.SetArquivo(doc);
    l.IndexarArquivo();
    l.SetGrupoArquivo();
    Modelo m;
    m.nivel[0] = doc;
    m.grupo = doc;
    for (size_t i = 0; i < nomes.size(); i += 7) {
      const std::string& t = nomes[i];
      ASSERT_EQ(l.rCampo(tcEsp, t).AsString(), m.Campo(t, "")) << t;
      for (const std::string& marca : {"<" + t + ">", "<" + t + " ", "</" + t + ">", "</" + t + ":"})
        ASSERT_EQ(l.AcharNoArquivo(marca), doc.find(marca)) << marca;
    }
    for (const std::string& marca : {std::string("<") + std::string(200, 'w'), std::string("<a"),
                                     std::string("<ww")})
      ASSERT_EQ(l.AcharNoArquivo(marca), doc.find(marca)) << marca.substr(0, 10);
    const std::string& ultimo = nomes.back();
    EXPECT_EQ(l.rExtrai(1, ultimo), m.Extrai(1, ultimo, "", 1));
    EXPECT_EQ(l.rExtrai(1, nomes[30]), m.Extrai(1, nomes[30], "", 1));
  }
}

TEST(TLeitorBusca, ClosingMarksKnownByTheirOpeningOnes) {
  // The index knows a closing mark by the opening one seen before it; marks
  // whose name starts with '/' or is empty must keep their own names.
  const std::string pedacos[] = {"<>",   "</>", "<//>", "<x>", "</x>", "<//x>",
                                 "</x:", "<x:", "< ",   "</ ", "<x<"};
  std::string texto;
  for (size_t i = 0; i < 40; ++i) texto += pedacos[i % std::size(pedacos)] + "v" + std::to_string(i);
  TLeitor l;
  l.SetArquivo(texto);
  l.IndexarArquivo();
  l.SetGrupoArquivo();
  for (const std::string& p : pedacos) {
    ASSERT_EQ(l.AcharNoArquivo(p), texto.find(p)) << p;
    ASSERT_EQ(l.AcharNoArquivo(p, 100), texto.find(p, 100)) << p;
  }
  Modelo m;
  m.grupo = texto;
  for (const char* nome : {"x", "/x", "", "/"})
    EXPECT_EQ(l.rCampo(tcEsp, nome).AsString(), m.Campo(nome, "")) << nome;
}

TEST(TLeitorBusca, FieldListsOverATextOfVeryManyNames) {
  // More distinct names than a field list follows in one pass: the list
  // is read name by name, with the same results.
  std::string texto = "<g>";
  for (int i = 0; i < 70000; ++i) {
    const std::string n = std::to_string(i);
    texto += "<n" + n + ">" + std::to_string(i % 7) + "</n" + n + ">";
  }
  texto += "<a>A</a><a>B</a></g>";
  TLeitor l;
  l.SetArquivo(texto);
  l.IndexarArquivo();
  ASSERT_FALSE(l.rExtrai(1, "g").empty());
  static constexpr std::string_view kNomesLista[] = {"n5", "a", "n69999", "zz", "N12"};
  TLeitor::Campos lista(kNomesLista);
  std::array<std::string_view, std::size(kNomesLista)> c;
  l.rConteudos(lista, c);
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i], l.rConteudo(kNomesLista[i])) << kNomesLista[i];
  EXPECT_EQ(c[1], "A");
  EXPECT_EQ(c[4], "5");
  std::array<std::string_view, 2> pouco;
  EXPECT_THROW(l.rConteudos(lista, pouco), std::invalid_argument);
}

TEST(TLeitorBusca, GroupsOfALargeDocumentAfterManyItems) {
  // Item walks and fields far into a long text, where lookups go through
  // the index: the last items, absent groups and a field after a stop tag.
  std::string doc = "<nfe><ide><cUF>35</cUF></ide>";
  for (int i = 1; i <= 400; ++i) {
    const std::string n = std::to_string(i);
    doc += "<det nItem=\"" + n + "\"><prod><cProd>P" + n + "</cProd><vProd>" + n +
           ".00</vProd></prod><imposto><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS></imposto>"
           "</det>";
  }
  doc += "<total><vNF>1.00</vNF></total><infAdic><infCpl>fim</infCpl></infAdic></nfe>";
  TLeitor l;
  l.SetArquivo(doc);
  for (int i = 1; i <= 400; ++i) {
    ASSERT_FALSE(l.rExtrai(1, "det", "", i).empty()) << i;
    ASSERT_FALSE(l.rExtrai(2, "prod").empty()) << i;
    EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "P" + std::to_string(i));
    EXPECT_EQ(l.rCampo(tcStr, "CPROD").AsString(), "P" + std::to_string(i));
    EXPECT_EQ(l.rCampo(tcInt, "vProd", "cProd").AsInteger(), 0) << "stop tag stands before";
    EXPECT_TRUE(l.rExtrai(2, "veicProd").empty());
    ASSERT_FALSE(l.rExtrai(2, "ICMS").empty());
    EXPECT_EQ(l.rCampo(tcStr, "CST").AsString(), "00");
  }
  EXPECT_TRUE(l.rExtrai(1, "det", "", 401).empty());
  EXPECT_TRUE(l.rExtrai(1, "retirada").empty());
  EXPECT_EQ(l.rExtrai(1, "infAdic"), "<infAdic><infCpl>fim</infCpl></infAdic>");
  EXPECT_EQ(l.rCampo(tcStr, "infCpl").AsString(), "fim");
  l.SetGrupoArquivo();
  EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "P1");
  EXPECT_EQ(l.rCampo(tcDe2, "vNF").AsFloat(), 1.0);
  EXPECT_EQ(l.rCampo(tcStr, "infCpl", "total").AsString(), "");
}

}  // namespace
}  // namespace fisc
