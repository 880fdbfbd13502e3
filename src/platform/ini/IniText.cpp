#include "platform/ini/IniText.h"

#include <cstddef>

#include "platform/ini/IniError.h"

namespace fisc::ini {
namespace {

// A CR that ends no line (a lone one at the end) is a blank too.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// Upper case of a Windows-1252 byte: ASCII, the Latin-1 letters and the
// four pairs in 0x80..0x9F (Š Œ Ž Ÿ).
unsigned char Maiuscula1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

enum class TipoLinha { Vazia, Comentario, Secao, Chave };

// One line of the text: where it is and what it says.
struct Linha {
  std::size_t Inicio = 0;   // first byte
  std::size_t FimTexto = 0; // end of the text, before CR LF / LF
  std::size_t Fim = 0;      // after the line break (or end of the text)
  TipoLinha Tipo = TipoLinha::Vazia;
  std::string_view Nome;    // section or key name, trimmed
  std::string_view Valor;   // key's value, trimmed, quotes kept
  std::size_t InicioValor = 0;  // first byte after '=' (FimTexto when none)
  bool TemIgual = false;
};

// Reads the line that starts at `inicio` (< bytes.size()).
Linha LerLinha(std::string_view bytes, std::size_t inicio) {
  Linha l;
  l.Inicio = inicio;
  const std::size_t nl = bytes.find('\n', inicio);
  l.Fim = nl == std::string_view::npos ? bytes.size() : nl + 1;
  l.FimTexto = nl == std::string_view::npos ? bytes.size() : nl;
  if (l.FimTexto > inicio && bytes[l.FimTexto - 1] == '\r') --l.FimTexto;
  std::string_view texto = bytes.substr(inicio, l.FimTexto - inicio);
  // A file saved as UTF-8 by a text editor starts with a byte-order mark.
  if (inicio == 0 && texto.starts_with(kMarcaUtf8)) texto.remove_prefix(kMarcaUtf8.size());
  const std::string_view t = Trim(texto);
  l.InicioValor = l.FimTexto;
  if (t.empty()) return l;
  if (t.front() == ';') {
    l.Tipo = TipoLinha::Comentario;
  } else if (t.front() == '[') {
    l.Tipo = TipoLinha::Secao;
    const std::size_t fecha = t.find(']');
    l.Nome = Trim(t.substr(1, fecha == std::string_view::npos ? std::string_view::npos : fecha - 1));
  } else {
    l.Tipo = TipoLinha::Chave;
    const std::size_t igual = t.find('=');
    l.Nome = Trim(t.substr(0, igual));
    if (igual != std::string_view::npos) {
      l.TemIgual = true;
      l.InicioValor = static_cast<std::size_t>(t.data() - bytes.data()) + igual + 1;
      l.Valor = Trim(t.substr(igual + 1));
    }
  }
  return l;
}

// Where a section's lines are: its header and the end of its last line.
struct Secao {
  bool Achada = false;
  std::size_t FimCabecalho = 0;  // after the header line
  std::size_t FimUltimaUtil = 0; // after the last non-blank line of the section
  std::size_t Fim = 0;           // start of the next section (or end of text)
};

// Names compare by the Windows-1252 letters; in a UTF-8 file by ASCII ones
// only (its other bytes are pieces of characters).
bool MesmoNome(std::string_view bytes, std::string_view a, std::string_view b) {
  if (!bytes.starts_with(kMarcaUtf8)) return IguaisSemCaixa1252(a, b);
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if (x != y && (x >= 0x80 || y >= 0x80 || Maiuscula1252(x) != Maiuscula1252(y))) return false;
  }
  return true;
}

Secao AcharSecao(std::string_view bytes, std::string_view nome) {
  Secao s;
  for (std::size_t p = 0; p < bytes.size();) {
    const Linha l = LerLinha(bytes, p);
    p = l.Fim;
    if (!s.Achada) {
      if (l.Tipo == TipoLinha::Secao && MesmoNome(bytes, l.Nome, nome)) {
        s.Achada = true;
        s.FimCabecalho = s.FimUltimaUtil = s.Fim = l.Fim;
      }
      continue;
    }
    if (l.Tipo == TipoLinha::Secao) return s;
    s.Fim = l.Fim;
    if (l.Tipo != TipoLinha::Vazia) s.FimUltimaUtil = l.Fim;
  }
  return s;
}

// The key's line inside [de, ate), if any.
std::optional<Linha> AcharChave(std::string_view bytes, std::size_t de, std::size_t ate,
                                std::string_view chave) {
  for (std::size_t p = de; p < ate;) {
    const Linha l = LerLinha(bytes, p);
    p = l.Fim;
    if (l.Tipo == TipoLinha::Chave && MesmoNome(bytes, l.Nome, chave)) return l;
  }
  return std::nullopt;
}

std::string_view SemAspas(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool TemQuebra(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void Validar(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view s = Trim(section), k = Trim(key);
  if (s.empty()) throw EIniError("Nome de seção em branco");
  if (k.empty()) throw EIniError("Nome de chave em branco");
  if (TemQuebra(section) || s.find(']') != std::string_view::npos)
    throw EIniError("Nome de seção inválido: " + std::string(section));
  if (TemQuebra(key) || k.find('=') != std::string_view::npos || k.front() == '[' ||
      k.front() == ';')
    throw EIniError("Nome de chave inválido: " + std::string(key));
  if (TemQuebra(value))
    throw EIniError("Valor da chave " + std::string(key) + " contém quebra de linha");
}

// Makes the text end with a line break, so that a line can follow.
void TerminarLinha(std::string& bytes) {
  if (bytes.empty() || bytes.back() == '\n') return;
  bytes += bytes.back() == '\r' ? "\n" : "\r\n";
}

}  // namespace

bool IguaisSemCaixa1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (Maiuscula1252(static_cast<unsigned char>(a[k])) !=
        Maiuscula1252(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

std::optional<std::string> TIniText::Get(std::string_view section, std::string_view key) const {
  const Secao s = AcharSecao(FBytes, Trim(section));
  if (!s.Achada) return std::nullopt;
  const auto l = AcharChave(FBytes, s.FimCabecalho, s.Fim, Trim(key));
  if (!l) return std::nullopt;
  return std::string(SemAspas(l->Valor));
}

bool TIniText::HasSection(std::string_view section) const {
  return AcharSecao(FBytes, Trim(section)).Achada;
}

void TIniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  Validar(section, key, value);
  section = Trim(section);
  key = Trim(key);
  const Secao s = AcharSecao(FBytes, section);
  const std::string linhaNova = std::string(key) + "=" + std::string(value) + "\r\n";
  if (!s.Achada) {
    TerminarLinha(FBytes);
    FBytes += "[" + std::string(section) + "]\r\n" + linhaNova;
    return;
  }
  if (const auto l = AcharChave(FBytes, s.FimCabecalho, s.Fim, key)) {
    // Keep the key as written (its case, its blanks) and the line's ending.
    if (l->TemIgual)
      FBytes.replace(l->InicioValor, l->FimTexto - l->InicioValor, value);
    else
      FBytes.insert(l->FimTexto, "=" + std::string(value));
    return;
  }
  std::string antes = FBytes.substr(0, s.FimUltimaUtil);
  TerminarLinha(antes);
  FBytes = antes + linhaNova + FBytes.substr(s.FimUltimaUtil);
}

}  // namespace fisc::ini
