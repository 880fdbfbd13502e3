#include "nfe/doc/TLeitor.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "nfe/base/EFiscNFeException.h"
#include "nfe/doc/DecodificarTextoXML.h"

namespace fisc {
namespace {

constexpr size_t npos = std::string_view::npos;

bool EhBranco(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Aparar(std::string_view s) {
  while (!s.empty() && EhBranco(s.front())) s.remove_prefix(1);
  while (!s.empty() && EhBranco(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view AparaDireita(std::string_view s) {
  while (!s.empty() && EhBranco(s.back())) s.remove_suffix(1);
  return s;
}

char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One search mark ("</" + name + ">" and the like), built without touching
// the heap for the tag names documents use.
class Marca {
 public:
  Marca(std::string_view antes, std::string_view nome, char depois) {
    const size_t n = antes.size() + nome.size() + 1;
    char* p = buf_;
    if (n > sizeof buf_) {
      longa_.resize(n);
      p = longa_.data();
    }
    std::memcpy(p, antes.data(), antes.size());
    if (!nome.empty()) std::memcpy(p + antes.size(), nome.data(), nome.size());
    p[n - 1] = depois;
    texto_ = std::string_view(p, n);
  }
  Marca(const Marca&) = delete;
  Marca& operator=(const Marca&) = delete;
  std::string_view view() const { return texto_; }
  size_t size() const { return texto_.size(); }

 private:
  char buf_[96];
  std::string longa_;
  std::string_view texto_;
};

// First occurrence of `agulha` in `texto` at or after `de`, case-sensitive.
size_t Buscar(std::string_view texto, size_t de, std::string_view agulha) {
  if (de > texto.size() || agulha.size() > texto.size() - de) return npos;
  const void* r = ::memmem(texto.data() + de, texto.size() - de, agulha.data(), agulha.size());
  return r ? static_cast<size_t>(static_cast<const char*>(r) - texto.data()) : npos;
}

// First occurrence of `agulha` in `texto` without regard to ASCII letter
// case, as a search over upper-cased copies would find it. Every mark
// starts with '<', which has no case: find it fast, then compare the rest.
size_t BuscarSemCaixa(std::string_view texto, std::string_view agulha) {
  const size_t n = agulha.size();
  if (n == 0 || n > texto.size()) return npos;
  const char primeiro = agulha.front();
  const char* ini = texto.data();
  const char* ultimo = ini + (texto.size() - n);  // last start that fits
  for (const char* p = ini; p <= ultimo;) {
    const void* q = std::memchr(p, primeiro, static_cast<size_t>(ultimo - p) + 1);
    if (!q) return npos;
    p = static_cast<const char*>(q);
    size_t k = 1;
    while (k < n && Maiuscula(p[k]) == Maiuscula(agulha[k])) ++k;
    if (k == n) return static_cast<size_t>(p - ini);
    ++p;
  }
  return npos;
}

// The closing mark of a group: "</tag>", else "</tag:".
size_t BuscarFechamento(std::string_view texto, size_t de, std::string_view tag) {
  size_t p = Buscar(texto, de, Marca("</", tag, '>').view());
  if (p == npos) p = Buscar(texto, de, Marca("</", tag, ':').view());
  return p;
}

// Everything the stream has from where it stands.
std::string LerTudo(std::istream& in) {
  std::string s;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    s.append(buf, static_cast<size_t>(in.gcount()));
  return s;
}

[[noreturn]] void ErroIndice(int indice) {
  throw std::out_of_range("Índice de lista fora dos limites (" + std::to_string(indice) + ")");
}

// Digits of text at 1-based characters [de, de+n), as Copy would take them
// (cut short at the end of the text); nullopt when that is no number.
std::optional<int> Pedaco(std::string_view s, size_t de, size_t n) {
  if (de - 1 >= s.size()) return std::nullopt;
  std::string_view p = s.substr(de - 1, n);
  int v = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

enum TipoData { tdData, tdHora, tdDataHora };

[[noreturn]] void ErroData(std::string_view conteudo, TipoData tipo) {
  const char* oque = tipo == tdData   ? "' não é uma data válida"
                     : tipo == tdHora ? "' não é uma hora válida"
                                      : "' não é uma data e hora válida";
  throw EConvertError("'" + std::string(conteudo) + oque);
}

struct Posicoes {
  size_t dia, mes, ano, tamAno;  // 1-based character positions; tamAno digits of year
};

TDateTime LerData(std::string_view conteudo, const Posicoes& p, TipoData tipo) {
  auto ano = Pedaco(conteudo, p.ano, p.tamAno);
  auto mes = Pedaco(conteudo, p.mes, 2);
  auto dia = Pedaco(conteudo, p.dia, 2);
  if (!ano || !mes || !dia) ErroData(conteudo, tipo);
  auto d = TryEncodeDate(*ano, *mes, *dia);
  if (!d) ErroData(conteudo, tipo);
  return *d;
}

TDateTime LerHora(std::string_view conteudo, size_t h, size_t m, size_t s, TipoData tipo) {
  auto hh = Pedaco(conteudo, h, 2);
  auto mm = Pedaco(conteudo, m, 2);
  auto ss = Pedaco(conteudo, s, 2);
  if (!hh || !mm || !ss) ErroData(conteudo, tipo);
  auto t = TryEncodeTime(*hh, *mm, *ss);
  if (!t) ErroData(conteudo, tipo);
  return *t;
}

int32_t LerInteiro(std::string_view conteudo) {
  // Every character that is not a digit is dropped, so "-15" reads 15 and
  // "1.234" reads 1234; nothing left or out of range reads 0.
  int64_t v = 0;
  bool algum = false;
  for (char c : conteudo) {
    if (c < '0' || c > '9') continue;
    algum = true;
    v = v * 10 + (c - '0');
    if (v > 2147483647) return 0;
  }
  return algum ? static_cast<int32_t>(v) : 0;
}

TCampoValor Converter(TdfeTipoCampo tipo, std::string_view tag, std::string_view conteudo) {
  switch (tipo) {
    case tcStr:
      return TCampoValor::Texto(DecodificarTextoXML(conteudo));
    case tcEsp:
      return TCampoValor::Texto(std::string(conteudo));
    case tcInt:
      return TCampoValor::Inteiro(LerInteiro(conteudo));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10:
      return TCampoValor::Decimal(TextoParaDecimal(conteudo).value_or(0));
    default:
      break;
  }
  if (tipo == tcDat || tipo == tcDatHor || tipo == tcHor || tipo == tcDatCFe || tipo == tcHorCFe ||
      tipo == tcDatVcto) {
    if (conteudo.empty()) return TCampoValor::DataHora(0);
    switch (tipo) {
      case tcDat:
        return TCampoValor::DataHora(LerData(conteudo, {9, 6, 1, 4}, tdData));
      case tcDatHor: {
        // Only the clock time as written: fractions and an offset such as
        // -03:00 after the seconds are ignored.
        const TDateTime d = LerData(conteudo, {9, 6, 1, 4}, tdDataHora);
        const TDateTime t = LerHora(conteudo, 12, 15, 18, tdDataHora);
        return TCampoValor::DataHora(d >= 0 ? d + t : d - t);
      }
      case tcHor:
        return TCampoValor::DataHora(LerHora(conteudo, 1, 4, 7, tdHora));
      case tcDatCFe:
        return TCampoValor::DataHora(LerData(conteudo, {7, 5, 1, 4}, tdData));
      case tcHorCFe:
        return TCampoValor::DataHora(LerHora(conteudo, 1, 3, 5, tdHora));
      case tcDatVcto:
        return TCampoValor::DataHora(LerData(conteudo, {1, 4, 7, 4}, tdData));
      default:
        break;
    }
  }
  std::string msg = "Tag <";
  for (char c : tag) msg += Maiuscula(c);
  msg += "> com conteúdo inválido. ";
  msg += conteudo;
  throw EFiscNFeException(msg);
}

}  // namespace

TLeitor::TLeitor() : FArquivo(std::make_shared<const std::string>()) {}

void TLeitor::SetArquivo(std::string texto) {
  FArquivo = std::make_shared<const std::string>(std::move(texto));
}

void TLeitor::SetGrupo(std::string texto) {
  auto buf = std::make_shared<const std::string>(std::move(texto));
  const size_t n = buf->size();
  FGrupo = Trecho{std::move(buf), 0, n};
}

void TLeitor::SetGrupoArquivo() { FGrupo = Trecho{FArquivo, 0, FArquivo->size()}; }

std::string_view TLeitor::Nivel(int nivel) const {
  if (nivel < 0 || nivel >= kNiveis) ErroIndice(nivel);
  return FNivel[static_cast<size_t>(nivel)].view();
}

bool TLeitor::CarregarArquivo(const std::filesystem::path& CaminhoArquivo) {
  std::ifstream f(CaminhoArquivo, std::ios::binary);
  std::error_code ec;
  if (!f || std::filesystem::is_directory(CaminhoArquivo, ec))
    throw EFiscNFeException("Não foi possível abrir o arquivo \"" + CaminhoArquivo.string() + "\"");
  const std::string bruto = LerTudo(f);
  if (f.bad()) throw EFiscNFeException("Erro ao ler o arquivo \"" + CaminhoArquivo.string() + "\"");
  std::string_view s = bruto;
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  // As a list of lines: CR LF, LF or a lone CR ends a line, and the joined
  // text ends every line with CR LF (the line break of the host platform).
  std::string texto;
  texto.reserve(s.size() + s.size() / 32 + 2);
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && s[j] != '\r' && s[j] != '\n') ++j;
    texto.append(s.substr(i, j - i));
    texto += "\r\n";
    if (j < s.size()) j += s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n' ? 2 : 1;
    i = j;
  }
  SetArquivo(std::move(texto));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  // The stream's whole data, like a string stream's data string.
  Stream.clear();
  if (Stream.seekg(0, std::ios::beg).fail()) Stream.clear();
  SetArquivo(LerTudo(Stream));
  return true;
}

std::string_view TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                                  int item) {
  if (nivel < 1) ErroIndice(nivel - 1);
  if (nivel >= kNiveis) ErroIndice(nivel);
  const size_t n = static_cast<size_t>(nivel);

  // The tags may be views into texts this call replaces: keep those alive
  // until the end of the call.
  const Trecho grupoAnterior = std::move(FGrupo);
  const Trecho nivelAnterior = FNivel[n];
  const Trecho documentoAnterior = FNivel[0];
  FGrupo = Trecho{};
  FNivel[0] = Trecho{FArquivo, 0, FArquivo->size()};

  const std::string_view inicio = Aparar(TagInicio);
  std::string_view fim = Aparar(TagFim);
  if (fim.empty()) fim = inicio;

  const Trecho& origem = FNivel[n - 1];
  const std::string_view texto = origem.view();

  // Skip the earlier items: after each, the text starts past the first
  // closing mark (or, without one, past length(fim) + 2 characters).
  const int pular = item > 1 ? item - 1 : 0;
  size_t pos = 0;
  int feitos = 0;
  Salto& salto = FSalto[n];
  if (pular > 0 && salto.pulados <= pular && salto.origem.buf == origem.buf &&
      salto.origem.off == origem.off && salto.origem.len == origem.len && salto.tagFim == fim) {
    pos = salto.pos;
    feitos = salto.pulados;
  }
  if (feitos < pular) {
    const Marca fecho("</", fim, '>');
    for (; feitos < pular; ++feitos) {
      const size_t p = Buscar(texto, pos, fecho.view());
      pos = p == npos ? std::min(texto.size(), pos + fim.size() + 2) : p + fecho.size();
    }
  }
  if (pular > 0) {
    salto.origem = origem;
    salto.tagFim.assign(fim);
    salto.pulados = pular;
    salto.pos = pos;
  }

  // Cut the text one character past its first closing mark; without one,
  // to length(fim) + 3 characters, which normally leaves no group.
  std::string_view t = texto.substr(pos);
  const size_t pf = BuscarFechamento(t, 0, fim);
  t = t.substr(0, pf == npos ? fim.size() + 3 : pf + fim.size() + 4);

  // The opening mark: "<tag>", else "<tag " (with attributes), else "<tag:".
  size_t pi = Buscar(t, 0, Marca("<", inicio, '>').view());
  if (pi == npos) pi = Buscar(t, 0, Marca("<", inicio, ' ').view());
  if (pi == npos) pi = Buscar(t, 0, Marca("<", inicio, ':').view());

  std::string_view resultado;
  if (pi != npos) {
    t = t.substr(pi);
    const size_t pf2 = BuscarFechamento(t, 0, fim);
    resultado = AparaDireita(t.substr(0, pf2 == npos ? fim.size() + 2 : pf2 + fim.size() + 3));
  }

  // A group not found leaves its level empty too, so groups cut below it
  // never come from an unrelated earlier group.
  Trecho achado;
  if (!resultado.empty()) {
    achado.buf = origem.buf;
    achado.off = origem.off + static_cast<size_t>(resultado.data() - texto.data());
    achado.len = resultado.size();
  }
  FNivel[n] = achado;
  FGrupo = std::move(achado);
  return FGrupo.view();
}

TCampoValor TLeitor::rCampo(TdfeTipoCampo Tipo, std::string_view TAG,
                            std::string_view TAGparada) const {
  const std::string_view grupo = FGrupo.view();
  const std::string_view tag = Aparar(TAG);
  const std::string_view parada = Aparar(TAGparada);

  std::string_view conteudo;
  const Marca abre("<", tag, '>');
  const size_t p = BuscarSemCaixa(grupo, abre.view());
  if (p != npos) {
    size_t stop = p;
    if (!parada.empty()) {
      stop = BuscarSemCaixa(grupo, Marca("<", parada, '>').view());
      if (stop == npos) stop = p;
    }
    if (stop >= p) {
      // The content ends at the first closing mark of the group; one that
      // stands before the field's start leaves it empty.
      const size_t ini = p + abre.size();
      const size_t fecha = BuscarSemCaixa(grupo, Marca("</", tag, '>').view());
      if (fecha != npos && fecha > ini) conteudo = Aparar(grupo.substr(ini, fecha - ini));
    }
  }
  return Converter(Tipo, tag, conteudo);
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) const {
  std::string r = rCampo(tcStr, "CNPJ", TAGparada).AsString();
  if (Aparar(r).empty()) r = rCampo(tcStr, "CPF", TAGparada).AsString();
  return r;
}

TCampoValor TLeitor::rAtributo(std::string_view Atributo) const {
  const std::string_view grupo = FGrupo.view();
  const std::string_view nome = Aparar(Atributo);
  if (nome.empty()) return {};
  const size_t p = Buscar(grupo, 0, nome);
  if (p == npos) return {};
  std::string_view resto = Aparar(grupo.substr(p + nome.size()));
  // Double quotes when the rest of the group has any, else single ones.
  const char aspa = resto.find('"') != npos ? '"' : '\'';
  const size_t a = resto.find(aspa);
  if (a == npos) return {};
  resto = Aparar(resto.substr(a + 1));
  const size_t b = resto.find(aspa);
  if (b == npos || b == 0) return {};
  return TCampoValor::Texto(DecodificarTextoXML(resto.substr(0, b)));
}

}  // namespace fisc
