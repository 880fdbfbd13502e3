#pragma once
// Test-side encoders for the documents of a DF-e distribution answer,
// written independently of the library's decoders: zlib's own gzip
// wrapper and a plain Base64 encoder. Also a raw gzip builder for members
// with optional header fields, which zlib's wrapper never writes.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/PastaTemporaria.h"

namespace fisc::teste {

// Compressed `dados` in one call; `janela` picks the wrapper as zlib does
// (15 + 16 a gzip member, -15 raw deflate).
inline std::string Comprimir(std::string_view dados, int janela, int nivel) {
  z_stream z{};
  if (deflateInit2(&z, nivel, Z_DEFLATED, janela, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(dados.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  return out;
}

// A gzip member as zlib writes it (windowBits 15 + 16).
inline std::string Gzip(std::string_view dados, int nivel = Z_DEFAULT_COMPRESSION) {
  return Comprimir(dados, 15 + 16, nivel);
}

// A gzip member of `tamanho` copies of one byte, made in pieces with the
// run-length strategy: a decompression bomb without a buffer of its size
// and in a fraction of the time of a normal compression.
inline std::string GzipRepetido(std::size_t tamanho, char c) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_RLE) != Z_OK)
    throw std::runtime_error("deflateInit2");
  const std::string pedaco(1 << 20, c);
  std::string out;
  char buf[1 << 16];
  std::size_t falta = tamanho;
  int r = Z_OK;
  do {
    const std::size_t n = falta < pedaco.size() ? falta : pedaco.size();
    falta -= n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pedaco.data()));
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      r = deflate(&z, falta == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  } while (falta > 0);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// Raw deflate data (no wrapper).
inline std::string Deflate(std::string_view dados) {
  return Comprimir(dados, -15, Z_DEFAULT_COMPRESSION);
}

inline void Poe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint32_t Crc(std::string_view dados) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(dados.data()),
                                     static_cast<uInt>(dados.size())));
}

// A member built by hand: header with the given flag byte and optional
// fields, raw deflate data, trailer.
struct MembroGzip {
  unsigned flags = 0;
  std::string extra, nome, comentario;
  std::string Montar(std::string_view dados) const {
    std::string s = "\x1F\x8B\x08";
    s += static_cast<char>(flags);
    s += std::string("\0\0\0\0\0\x03", 6);  // mtime, xfl, os
    if (flags & 0x04) {
      s += static_cast<char>(extra.size() & 0xFF);
      s += static_cast<char>(extra.size() >> 8);
      s += extra;
    }
    if (flags & 0x08) s += nome + '\0';
    if (flags & 0x10) s += comentario + '\0';
    if (flags & 0x02) s += std::string("\xAB\xCD", 2);  // header CRC: not checked
    s += Deflate(dados);
    Poe32(s, Crc(dados));
    Poe32(s, static_cast<uint32_t>(dados.size()));
    return s;
  }
};

// Standard Base64 with padding; `linha` > 0 breaks the text every `linha`
// characters with CR LF, as some services and proxies do.
inline std::string Base64(std::string_view dados, std::size_t linha = 0) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  std::size_t i = 0;
  for (; i + 3 <= dados.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(dados[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(dados[i + 1])) << 8 |
                       static_cast<unsigned char>(dados[i + 2]);
    s += kAlfabeto[v >> 18];
    s += kAlfabeto[(v >> 12) & 63];
    s += kAlfabeto[(v >> 6) & 63];
    s += kAlfabeto[v & 63];
  }
  if (dados.size() - i == 1) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(dados[i])) << 16;
    s += kAlfabeto[v >> 18];
    s += kAlfabeto[(v >> 12) & 63];
    s += "==";
  } else if (dados.size() - i == 2) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(dados[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(dados[i + 1])) << 8;
    s += kAlfabeto[v >> 18];
    s += kAlfabeto[(v >> 12) & 63];
    s += kAlfabeto[(v >> 6) & 63];
    s += '=';
  }
  if (linha == 0) return s;
  std::string quebrado;
  for (std::size_t p = 0; p < s.size(); p += linha) {
    if (p) quebrado += "\r\n";
    quebrado += s.substr(p, linha);
  }
  return quebrado;
}

// A docZip element carrying the document.
inline std::string DocZip(std::string_view nsu, std::string_view schema, std::string_view doc) {
  return "<docZip NSU=\"" + std::string(nsu) + "\" schema=\"" + std::string(schema) + "\">" +
         Base64(Gzip(doc)) + "</docZip>";
}

// A retDistDFeInt answer around the given docZip elements.
inline std::string RetDist(std::string_view docZips, int cStat = 138) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><retDistDFeInt versao=\"1.01\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>1</tpAmb><verAplic>1.2.1</verAplic>"
         "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Documento(s) localizado(s)</xMotivo>"
         "<dhResp>2020-11-20T07:55:34-03:00</dhResp><ultNSU>000000000016264</ultNSU>"
         "<maxNSU>000000000020175</maxNSU>" +
         (docZips.empty() ? std::string() : "<loteDistDFeInt>" + std::string(docZips) +
                                                "</loteDistDFeInt>") +
         "</retDistDFeInt>";
}

inline std::string PastaReferencia() { return FISC_PROJECT_ROOT "/../shared/reference"; }

}  // namespace fisc::teste
