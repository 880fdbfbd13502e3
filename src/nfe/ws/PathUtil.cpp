#include "nfe/ws/PathUtil.h"

#include <filesystem>
#include <system_error>

namespace fisc {

namespace {
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankChar(text[b])) ++b;
  while (e > b && IsBlankChar(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

std::string PathWithDelim(std::string_view folder) {
  std::string r(folder);
  if (!r.empty() && r.back() != '/') r += '/';
  return r;
}

bool ForceDirectories(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  return !ec && std::filesystem::is_directory(folder, ec);
}

}  // namespace fisc
