#pragma once
// One gzip member (RFC 1952), as every document of a DF-e distribution
// answer arrives: a 10-byte header starting 1F 8B 08, optional fields
// announced by the flag byte (extra field, file name, comment, header CRC -
// skipped, not checked), raw deflate data and an 8-byte trailer with the
// CRC-32 and the length (modulo 2^32) of the inflated data, both checked.
// Bytes after the trailer are ignored.
//
// The inflated size is capped (kLimiteGzip): a packet of a few kilobytes
// can inflate to gigabytes, and an answer of the service must not make the
// program allocate that much.
//
//   std::string xml = DescompactarGzip(bytes);   // throws EFiscNFeException
//
// LerMembroGzip is the loop itself: it reports a status and the byte
// offset where the member went wrong instead of throwing.
#include <cstddef>
#include <string>
#include <string_view>

namespace fisc {

// Largest inflated document accepted: 64 MiB.
inline constexpr std::size_t kLimiteGzip = std::size_t{64} << 20;

enum TStatusGzip : int {
  sgOk,
  sgCabecalhoCurto,       // fewer than 10 bytes
  sgAssinaturaInvalida,   // not 1F 8B 08
  sgFlagsInvalidas,       // reserved flag bits set (flag byte 32 or above)
  sgCabecalhoTruncado,    // an optional field runs past the end
  sgDadosInvalidos,       // the deflate data is corrupt
  sgDadosTruncados,       // the deflate data ends before its last block
  sgTrailerTruncado,      // fewer than 8 bytes after the deflate data
  sgCRCDiferente,         // trailer CRC-32 differs from the inflated data's
  sgTamanhoDiferente,     // trailer length differs from the inflated size
  sgLimiteExcedido,       // the inflated data would exceed the limit
  sgMemoriaInsuficiente,  // zlib could not allocate its state
};

struct TResultadoGzip {
  TStatusGzip status = sgOk;
  std::size_t posicao = 0;  // offset in the member where the problem lies
};

// Inflates the member in dados into saida (replacing its content). On any
// status but sgOk, saida holds what was inflated so far. Never throws
// except std::bad_alloc.
TResultadoGzip LerMembroGzip(std::string_view dados, std::string& saida,
                             std::size_t limite = kLimiteGzip);

// Portuguese description of a status ("CRC-32 do conteúdo não confere").
std::string DescricaoStatusGzip(TStatusGzip status);

// The inflated bytes of the member; any breach raises EFiscNFeException
// "Erro ao descompactar: <description> (byte <offset>)".
std::string DescompactarGzip(std::string_view dados, std::size_t limite = kLimiteGzip);

}  // namespace fisc
