#pragma once
// Letter case of ASCII only: the fiscal layouts compare tag names and codes
// this way, and bytes of UTF-8 letters stay as they are.
#include <cstddef>

namespace fisc {

inline char MaiusculaAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char MinusculaAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// a[0, n) == b[0, n) without regard to ASCII letter case.
inline bool IguaisSemCaixaAscii(const char* a, const char* b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (a[k] != b[k] && MaiusculaAscii(a[k]) != MaiusculaAscii(b[k])) return false;
  return true;
}

}  // namespace fisc
