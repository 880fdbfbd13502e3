#include "nfe/xml/FormaCanonicaXML.h"

#include <cstddef>

namespace fisc {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A byte that may stand in an element or attribute name: everything but
// blanks and the characters that end a name in markup.
bool DeNome(char c) {
  return !Branco(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' &&
         c != '&' && c != '?' && c != '!';
}

// Writes the canonical form of the markup at texto[i] ('<') into `saida` and
// returns the offset just past it, or npos when it is not well formed.
class Marcacao {
 public:
  Marcacao(std::string_view texto, std::string& saida) : t_(texto), s_(saida) {}

  std::size_t Ler(std::size_t i) {
    if (t_.substr(i).starts_with("<!--")) {
      const std::size_t f = t_.find("-->", i + 4);
      return f == npos ? npos : f + 3;  // a comment: dropped
    }
    if (t_.substr(i).starts_with("<![CDATA[")) return Cdata(i);
    if (i + 1 < t_.size() && (t_[i + 1] == '?' || t_[i + 1] == '!')) {
      // A processing instruction or the document type: kept as written.
      const std::size_t f = t_.find('>', i);
      if (f == npos) return npos;
      s_.append(t_.substr(i, f + 1 - i));
      return f + 1;
    }
    if (i + 1 < t_.size() && t_[i + 1] == '/') return Fechamento(i + 2);
    return Abertura(i + 1);
  }

 private:
  std::size_t Cdata(std::size_t i) {
    const std::size_t ini = i + 9, f = t_.find("]]>", ini);
    if (f == npos) return npos;
    for (char c : t_.substr(ini, f - ini)) {
      if (c == '&')
        s_ += "&amp;";
      else if (c == '<')
        s_ += "&lt;";
      else if (c == '>')
        s_ += "&gt;";
      else
        s_ += c;
    }
    return f + 3;
  }

  // The element name at i without its namespace prefix; i moves past it.
  bool Nome(std::size_t& i, std::string_view& nome) {
    const std::size_t ini = i;
    while (i < t_.size() && DeNome(t_[i])) ++i;
    if (i == ini) return false;
    nome = t_.substr(ini, i - ini);
    const std::size_t dois = nome.rfind(':');
    if (dois != npos && dois + 1 < nome.size()) nome.remove_prefix(dois + 1);
    return true;
  }

  void Brancos(std::size_t& i) {
    while (i < t_.size() && Branco(t_[i])) ++i;
  }

  std::size_t Fechamento(std::size_t i) {
    std::string_view nome;
    if (!Nome(i, nome)) return npos;
    Brancos(i);
    if (i >= t_.size() || t_[i] != '>') return npos;
    s_.append("</").append(nome).append(">");
    return i + 1;
  }

  std::size_t Abertura(std::size_t i) {
    std::string_view nome;
    if (!Nome(i, nome)) return npos;
    s_.append("<").append(nome);
    for (;;) {
      Brancos(i);
      if (i >= t_.size()) return npos;
      if (t_[i] == '>') {
        s_ += '>';
        return i + 1;
      }
      if (t_[i] == '/') {
        if (i + 1 >= t_.size() || t_[i + 1] != '>') return npos;
        s_ += "/>";
        return i + 2;
      }
      // An attribute: name, "=", quoted value; its name keeps its prefix
      // (xmlns:nfe).
      const std::size_t ini = i;
      while (i < t_.size() && DeNome(t_[i])) ++i;
      if (i == ini) return npos;
      const std::string_view atributo = t_.substr(ini, i - ini);
      Brancos(i);
      if (i >= t_.size() || t_[i] != '=') return npos;
      ++i;
      Brancos(i);
      if (i >= t_.size() || (t_[i] != '"' && t_[i] != '\'')) return npos;
      const char aspas = t_[i];
      const std::size_t f = t_.find(aspas, i + 1);
      if (f == npos || t_.substr(i + 1, f - i - 1).find('<') != npos) return npos;
      s_.append(" ").append(atributo).append("=").append(t_.substr(i, f + 1 - i));
      i = f + 1;
    }
  }

  std::string_view t_;
  std::string& s_;
};

}  // namespace

std::optional<std::string> FormaCanonicaXML(std::string_view texto) {
  std::string saida;    // filled from the first tag that changes on
  std::string marca;    // the canonical form of the current tag
  std::size_t copiado = 0;  // texto[0, copiado) is in saida (once it is used)
  bool mudou = false;
  for (std::size_t i = texto.find('<'); i != npos; i = texto.find('<', i)) {
    marca.clear();
    const std::size_t fim = Marcacao(texto, marca).Ler(i);
    if (fim == npos) break;  // not well formed: the rest as it stands
    if (texto.substr(i, fim - i) != marca) {
      if (!mudou) saida.reserve(texto.size());
      mudou = true;
      saida.append(texto.substr(copiado, i - copiado)).append(marca);
      copiado = fim;
    }
    i = fim;
  }
  if (!mudou) return std::nullopt;
  saida.append(texto.substr(copiado));
  return saida;
}

}  // namespace fisc
