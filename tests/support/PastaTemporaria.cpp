#include "support/PastaTemporaria.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fisc::teste {

namespace fs = std::filesystem;

TPastaTemporaria::TPastaTemporaria(std::string_view prefixo) {
  std::string modelo = (fs::temp_directory_path() / ("fisc_" + std::string(prefixo) + "_XXXXXX")).string();
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (mkdtemp(nome.data()) == nullptr) throw std::runtime_error("mkdtemp falhou em " + modelo);
  caminho_ = nome.data();
}

TPastaTemporaria::~TPastaTemporaria() {
  std::error_code ec;
  fs::remove_all(caminho_, ec);
}

fs::path TPastaTemporaria::operator/(std::string_view nome) const { return caminho_ / fs::path(std::string(nome)); }

std::string TPastaTemporaria::Escrever(std::string_view nome, std::string_view texto) const {
  const fs::path p = *this / nome;
  GravarArquivo(p, texto);
  return p.string();
}

std::string LerArquivo(const fs::path& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void GravarArquivo(const fs::path& arquivo, std::string_view texto) {
  if (arquivo.has_parent_path()) fs::create_directories(arquivo.parent_path());
  std::ofstream f(arquivo, std::ios::binary);
  f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

}  // namespace fisc::teste
