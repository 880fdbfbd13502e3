#pragma once
// The tag index of TLeitor's texts, private to the reader: TLeitor.h and
// TLeitor.cpp include it, no other code should. An index files every mark
// ("<name", "</name") of a buffer by name, so that the reader's searches
// for a name's next mark are a lookup instead of a scan of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fisc::leitor {

// A mark's kind: kFecho for "</" (else "<") | the character after the
// name: 0 '>', 1 ' ', 2 ':'.
inline constexpr int kFecho = 4;

// Bytes classified for tag names: -1 for the characters that end a name in
// the marks the reader searches ('>', ' ' and ':' follow a name, '<' starts
// the next mark), else the byte's upper-case form (ASCII letters only).
struct ClassesDeNome {
  int16_t v[256];
  constexpr ClassesDeNome() : v() {
    for (int c = 0; c < 256; ++c)
      v[c] = static_cast<int16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const char fim : {'>', ' ', ':', '<'}) v[static_cast<unsigned char>(fim)] = -1;
  }
  int16_t operator[](char c) const { return v[static_cast<unsigned char>(c)]; }
};
inline constexpr ClassesDeNome kNome;

// Name hash without regard to ASCII letter case, from the length and the
// first and last three characters: cheap, with no chain through every
// character, and enough to tell tag names apart (a collision only costs a
// comparison). Every character of the name must be a name character.
inline uint32_t HashDeNome(const char* p, size_t n) {
  auto c = [p](size_t k) { return static_cast<uint64_t>(static_cast<uint16_t>(kNome[p[k]])); };
  uint64_t w = static_cast<uint64_t>(n & 0xFFFF) << 48;
  if (n >= 3) {
    w |= c(0) | c(1) << 8 | c(2) << 16 | c(n - 1) << 24 | c(n - 2) << 32 | c(n - 3) << 40;
  } else {
    for (size_t k = 0; k < n; ++k) w |= c(k) << (8 * k);
  }
  return static_cast<uint32_t>((w * 0x9E3779B97F4A7C15ull) >> 32);
}

// A name of an index: the marks whose name it is are marcas[ini, ini + n)
// of the index, in text order.
struct NomeIndexado {
  uint32_t hash;
  uint32_t pos;  // of one occurrence of the name, to compare with
  uint32_t len;
  uint32_t ini;
  uint32_t n;
};

// For every '<' of a buffer, the name that follows it (after a '/' for a
// closing mark) up to the first character that ends a name (see kNome).
// Marks are filed by name without regard to letter case, opening and
// closing marks of a name together and in text order: finding the first
// marks of a name after some offset is a hash probe and a step or two from
// where the last search of the name began. A name that contains an ending
// character cannot be filed this way; such searches scan the text.
struct Indice {
  using Nome = NomeIndexado;
  // Per mark: position of the '<' << 3 | its Tipo (see TipoDaMarca).
  std::unique_ptr<uint32_t[]> marcas;  // nOrdem of them
  std::vector<Nome> nomes;
  std::vector<uint32_t> tabela;  // open addressing: 1 + index in nomes; 0 free
  // Every mark in text order: (index in nomes) << 32 | its marcas entry.
  std::unique_ptr<uint64_t[]> ordem;
  size_t nOrdem = 0;
  size_t tamanho = 0;            // of the indexed text, from the buffer's start
  size_t solto = std::string_view::npos;           // the '<' of a last name that runs to the end

  // Buffers this size or larger are not indexed (29-bit offsets).
  static constexpr size_t kMaximo = size_t{1} << 29;

  // The name nome (any letter case) of the indexed buffer s, or nullptr
  // when no mark has it. Every character of nome is a name character.
  const Nome* Resolver(const char* s, std::string_view nome) const;

 protected:
  Indice() = default;  // made by IndexarMarcas
};

// The index of the marks of s from offset de on (offsets stay s's).
// REQUIRES: s.size() < Indice::kMaximo.
std::shared_ptr<const Indice> IndexarMarcas(std::string_view s, size_t de);

// A name as a reader passed it, and the index's name it resolved to: its
// number, -1 when the text has no mark of that name, kNaoIndexavel when
// the name cannot be looked up in an index.
struct Resolvido {
  const char* ptr = nullptr;
  uint32_t len = 0;
  int32_t nome = -1;
  uint64_t texto[2] = {};  // the text's bytes as Palavras takes them
};
inline constexpr int32_t kNaoIndexavel = -2;
// Slots for the names asked: four per name of the index (a reader of a
// whole invoice asks for a few hundred names, most of them absent), from
// 2^4 to 2^9.
inline constexpr unsigned kBitsResolvidosMin = 4, kBitsResolvidosMax = 9;

// The index state of one recently searched buffer. Only buffers some
// piece of this reader points into have one (see Adotar), so the pointer
// names the buffer.
struct Busca {
  const std::string* buf = nullptr;
  std::shared_ptr<const Indice> indice;   // immutable once built; copies share it
  size_t ini = 0, fim = 0;                // the indexed part of buf
  size_t varrido = 0;                     // bytes scanned in it without an index
  // The index's names and marks, as plain pointers for the lookups.
  const NomeIndexado* nomes = nullptr;
  const uint32_t* marcas = nullptr;
  // The marks in text order: name << 32 | marcas entry.
  const uint64_t* ordem = nullptr;
  size_t nOrdem = 0;
  size_t cursorOrdem = 0;  // where the last walk over ordem began
  // Per name of the index, where its last search began: fields are mostly
  // read in text order, so the next search starts there.
  std::vector<uint32_t> cursores;
  // Names looked up lately (see Indexado): 2^bitsResolvidos slots.
  std::vector<Resolvido> resolvidos;
  unsigned bitsResolvidos = kBitsResolvidosMin;
};

// Marks of one name in an indexed buffer, in text order.
struct Consulta {
  const uint32_t* m = nullptr;
  const uint32_t* fim = nullptr;
};

// A text of up to 16 bytes as two words that hold every byte of it: its
// first and last eight (or four) bytes, which may overlap.
inline void Palavras(std::string_view s, uint64_t (&w)[2]) {
  const size_t n = s.size();
  if (n >= 8) {
    std::memcpy(&w[0], s.data(), 8);
    std::memcpy(&w[1], s.data() + n - 8, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    std::memcpy(&x, s.data(), 4);
    std::memcpy(&y, s.data() + n - 4, 4);
    w[0] = x;
    w[1] = y;
  } else if (n > 0) {
    // Bytes 0, n / 2 and n - 1 are every byte of a text of one to three.
    w[0] = uint64_t{static_cast<unsigned char>(s[0])} |
           uint64_t{static_cast<unsigned char>(s[n / 2])} << 8 |
           uint64_t{static_cast<unsigned char>(s[n - 1])} << 16;
    w[1] = 0;
  } else {
    w[0] = w[1] = 0;
  }
}
inline bool Igual(const Resolvido& r, std::string_view nome, const uint64_t (&w)[2]) {
  return r.ptr == nome.data() && r.len == nome.size() && r.texto[0] == w[0] && r.texto[1] == w[1];
}

// Name number e of b's index, kNaoIndexavel when nome cannot be looked up
// in an index, -1 when the text has no mark of that name.
int32_t Resolver(Busca& b, std::string_view nome);

// Resolver(b, nome), remembered: readers ask for the same few dozen names
// over and over, mostly passing the same literal, so what each (pointer,
// text) resolved to is kept.
inline int32_t Lembrado(Busca& b, std::string_view nome) {
  int32_t e;
  if (nome.size() <= sizeof(Resolvido::texto)) {
    // Two ways per set: the names of an item outnumber what a one-way
    // table keeps apart.
    const uint64_t chave = reinterpret_cast<std::uintptr_t>(nome.data()) + nome.size();
    Resolvido* const r =
        &b.resolvidos[((chave * 0x9E3779B97F4A7C15ull) >> (64 - b.bitsResolvidos)) & ~size_t{1}];
    uint64_t w[2];
    Palavras(nome, w);
    if (Igual(r[0], nome, w)) {
      e = r[0].nome;
    } else if (Igual(r[1], nome, w)) {
      e = r[1].nome;
      std::swap(r[0], r[1]);
    } else {
      e = Resolver(b, nome);
      r[1] = r[0];
      r[0].ptr = nome.data();
      r[0].len = static_cast<uint32_t>(nome.size());
      r[0].texto[0] = w[0];
      r[0].texto[1] = w[1];
      r[0].nome = e;
    }
  } else {
    e = Resolver(b, nome);
  }
  return e;
}

// The index of the first of the n marks of a list that stands at or after
// de (n when none does), looked for from a guess: searches mostly move a
// few marks forward from where the last one of the name began.
inline uint32_t PrimeiraDesde(const uint32_t* m, uint32_t n, uint32_t palpite, size_t de) {
  const uint32_t chave = static_cast<uint32_t>(de << 3);  // de < kMaximo: fits
  if (palpite > n) palpite = n;
  uint32_t lo = 0, hi = n;  // the answer lies in [lo, hi]
  if (palpite < n && m[palpite] < chave) {
    // Forward from the guess, probing 1, 2, 4, ... marks on.
    lo = palpite + 1;
    for (uint32_t passo = 1;; passo *= 2) {
      const uint32_t teste = lo + passo - 1;
      if (teste >= n) break;
      if (m[teste] >= chave) {
        hi = teste;
        break;
      }
      lo = teste + 1;
    }
  } else {
    // The guess stands at or after de: back from it the same way.
    hi = palpite;
    for (uint32_t passo = 1; passo <= hi; passo *= 2) {
      const uint32_t teste = hi - passo;
      if (m[teste] < chave) {
        lo = teste + 1;
        break;
      }
      hi = teste;
    }
  }
  while (lo < hi) {
    const uint32_t meio = lo + (hi - lo) / 2;
    if (m[meio] < chave)
      lo = meio + 1;
    else
      hi = meio;
  }
  return lo;
}

// The marks of name e of b's index from the first at or after de.
inline Consulta Marcas(Busca& b, uint32_t e, size_t de) {
  const NomeIndexado& nm = b.nomes[e];
  const uint32_t* const lista = b.marcas + nm.ini;
  uint32_t& cursor = b.cursores[e];
  cursor = PrimeiraDesde(lista, nm.n, cursor, de);
  return {lista + cursor, lista + nm.n};
}

// The first mark of b.ordem at or after offset de (b.nOrdem when none).
inline size_t PrimeiraNaOrdem(Busca& b, size_t de) {
  const uint64_t* const o = b.ordem;
  const size_t n = b.nOrdem;
  auto antes = [de](uint64_t a) { return (static_cast<uint32_t>(a) >> 3) < de; };
  // Groups are mostly read forward, a few dozen marks past the last one:
  // step from there, with a branch the processor predicts, and search by
  // halves only for a long jump or a step back.
  size_t k = std::min(b.cursorOrdem, n);
  if (k > 0 && !antes(o[k - 1])) {
    k = static_cast<size_t>(std::partition_point(o, o + k, antes) - o);
  } else {
    const size_t limite = std::min(n, k + 64);
    // Sorted: when the eighth mark on lies before de, so do the seven before it.
    while (k + 8 <= limite && antes(o[k + 7])) k += 8;
    while (k < limite && antes(o[k])) ++k;
    if (k == limite) k = static_cast<size_t>(std::partition_point(o + k, o + n, antes) - o);
  }
  b.cursorOrdem = k;
  return k;
}

}  // namespace fisc::leitor
