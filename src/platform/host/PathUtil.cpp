#include "platform/host/PathUtil.h"

#include <filesystem>
#include <system_error>

namespace fisc {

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
