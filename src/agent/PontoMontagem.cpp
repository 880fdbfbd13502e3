#include "agent/PontoMontagem.h"

#include <sys/stat.h>

#include <system_error>

namespace fisc::agent {
namespace fs = std::filesystem;

fs::path PontoDeMontagem(const fs::path& caminho) {
  std::error_code ec;
  fs::path atual = fs::weakly_canonical(fs::absolute(caminho, ec), ec);
  struct stat st {};
  while (::stat(atual.c_str(), &st) != 0) {
    if (atual == atual.root_path() || atual.empty()) return "/";
    atual = atual.parent_path();
  }
  while (atual != atual.root_path()) {
    const fs::path pai = atual.parent_path();
    struct stat stPai {};
    if (::stat(pai.c_str(), &stPai) != 0 || stPai.st_dev != st.st_dev) break;
    atual = pai;
  }
  return atual;
}

}  // namespace fisc::agent
