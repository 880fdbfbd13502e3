#include "agent/LimpezaLog.h"

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <system_error>

namespace fisc::agent {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefixoLog = "log_Pelorin";
}

TDateTime UltimaEscrita(const fs::path& arquivo) {
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) return 0;
  const std::time_t t = st.st_mtim.tv_sec;
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec,
                        static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

void DeletaLogAntigo(const fs::path& pastaLog, TDateTime agora) {
  const TDateTime limite = DateOf(agora) - kDiasDeLog;
  std::error_code ec;
  for (fs::directory_iterator it(pastaLog, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (nome.compare(0, kPrefixoLog.size(), kPrefixoLog) != 0) continue;
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    const TDateTime escrita = UltimaEscrita(it->path());
    if (escrita != 0 && limite > escrita) fs::remove(it->path(), ec2);
  }
}

}  // namespace fisc::agent
