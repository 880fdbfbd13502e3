#pragma once
// Trimming as the host does it: blanks and control characters (every byte
// up to ' ') go from both ends; UTF-8 sequences are never touched. The one
// trim and the one blank test of the library.
#include <cstddef>
#include <string_view>

namespace fisc {

inline bool EhBrancoHost(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without blanks and control characters at both ends (a view into
// the argument: copy it when the argument is a temporary).
inline std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && EhBrancoHost(s[b])) ++b;
  while (e > b && EhBrancoHost(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// True when the text is empty or holds only blanks and control characters.
inline bool IsBlank(std::string_view s) { return TrimBlanks(s).empty(); }

}  // namespace fisc
