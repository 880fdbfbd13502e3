#pragma once
// A fuzz input laid out as one table's three files: two little-endian
// lengths, then the DBF, the FPT and the CDX bytes (the CDX takes the rest).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fuzz_tabela {

inline std::uint32_t Le32(const uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

inline void Put(const std::filesystem::path& p, const uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Writes F.DBF, F.FPT and F.CDX into `dir`; false when the input is too short
// to say the lengths.
inline bool GravarTabela(const std::filesystem::path& dir, const uint8_t* data, std::size_t size) {
  if (size < 8) return false;
  std::size_t dbfLen = Le32(data), fptLen = Le32(data + 4);
  const std::size_t rest = size - 8;
  if (dbfLen > rest) dbfLen = rest;
  if (fptLen > rest - dbfLen) fptLen = rest - dbfLen;
  const uint8_t* p = data + 8;
  Put(dir / "F.DBF", p, dbfLen);
  Put(dir / "F.FPT", p + dbfLen, fptLen);
  Put(dir / "F.CDX", p + dbfLen + fptLen, rest - dbfLen - fptLen);
  return true;
}

}  // namespace fuzz_tabela
