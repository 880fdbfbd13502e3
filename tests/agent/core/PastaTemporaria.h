#pragma once
// A fresh folder per test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fisc::agent::teste {

class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string modelo = (std::filesystem::temp_directory_path() / "pelorin-XXXXXX").string();
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
    FCaminho = modelo;
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(FCaminho, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return FCaminho; }
  std::filesystem::path operator/(std::string_view nome) const { return FCaminho / nome; }

 private:
  std::filesystem::path FCaminho;
};

inline void GravarArquivo(const std::filesystem::path& p, std::string_view texto) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << texto;
}

inline std::string LerArquivo(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fisc::agent::teste
