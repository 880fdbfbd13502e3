#pragma once
// Little- and big-endian integers inside file buffers (the formats use
// both). Callers check bounds before calling.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fisc::dbf::bytes {

inline std::uint32_t U8(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]);
}
inline std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(U8(b, at) | (U8(b, at + 1) << 8));
}
inline std::uint32_t Le32(const std::string& b, std::size_t at) {
  return U8(b, at) | (U8(b, at + 1) << 8) | (U8(b, at + 2) << 16) | (U8(b, at + 3) << 24);
}
inline std::uint32_t Be32(const std::string& b, std::size_t at) {
  return (U8(b, at) << 24) | (U8(b, at + 1) << 16) | (U8(b, at + 2) << 8) | U8(b, at + 3);
}
inline std::uint16_t Be16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>((U8(b, at) << 8) | U8(b, at + 1));
}
inline void PutLe16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutBe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

}  // namespace fisc::dbf::bytes
