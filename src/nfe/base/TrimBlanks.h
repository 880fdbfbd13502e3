#pragma once
// Trimming as the host does it: blanks and control characters (every byte
// up to ' ') go from both ends; UTF-8 sequences are never touched.
#include <cstddef>
#include <string_view>

namespace fisc {

inline std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace fisc
