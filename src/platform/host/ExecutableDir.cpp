#include "platform/host/ExecutableDir.h"

#include <filesystem>
#include <system_error>

namespace fisc {

std::string ExecutableDir() {
  std::error_code ec;
  // The link always names the binary actually running, whatever the
  // current directory or argv[0] say.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace fisc
