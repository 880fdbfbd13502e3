#pragma once
// A fresh folder for one test, removed with everything in it when the object
// goes. Its name is made unique by the system (mkdtemp), so test programs
// running side by side never share or delete each other's files.
//
//   TPastaTemporaria pasta("procnfe");
//   const std::string arq = pasta.Escrever("nfe.xml", texto);
#include <filesystem>
#include <string>
#include <string_view>

namespace fisc::teste {

class TPastaTemporaria {
 public:
  // `prefixo` only helps to recognise a left-over folder ("fisc_<prefixo>_...").
  explicit TPastaTemporaria(std::string_view prefixo = "teste");
  ~TPastaTemporaria();
  TPastaTemporaria(const TPastaTemporaria&) = delete;
  TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return caminho_; }
  std::string string() const { return caminho_.string(); }
  // The path of `nome` inside the folder (nothing is created).
  std::filesystem::path operator/(std::string_view nome) const;

  // Writes the bytes to `nome` (sub-folders created), returns its path.
  std::string Escrever(std::string_view nome, std::string_view texto) const;

 private:
  std::filesystem::path caminho_;
};

// The whole file as bytes; "" when it cannot be read.
std::string LerArquivo(const std::filesystem::path& arquivo);

// Writes the bytes, creating the parent folders.
void GravarArquivo(const std::filesystem::path& arquivo, std::string_view texto);

}  // namespace fisc::teste
