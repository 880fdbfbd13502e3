#include "support/Comando.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace fisc::teste {

TResultadoComando ExecutarComando(const std::string& comando) {
  TResultadoComando r;
  FILE* p = popen((comando + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.Saida.append(buf.data(), n);
  const int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool TemFerramenta(const std::string& nome) {
  return ExecutarComando("command -v " + Citado(nome) + " >/dev/null").Status == 0;
}

std::string Citado(const std::filesystem::path& caminho) {
  std::string r = "'";
  for (char c : caminho.string()) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

}  // namespace fisc::teste
