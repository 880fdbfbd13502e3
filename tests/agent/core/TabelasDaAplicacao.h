#pragma once
// The host-style fixture tables of ../shared/reference/xbase (relative to the
// project root), copied into a company folder for a test.
#include <filesystem>

namespace fisc::agent::teste {

inline std::filesystem::path PastaXbase() {
  return std::filesystem::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "xbase";
}

inline bool CopiarTabelas(const std::filesystem::path& destino) {
  const auto origem = PastaXbase();
  if (!std::filesystem::is_directory(origem)) return false;
  std::filesystem::create_directories(destino);
  for (const auto& e : std::filesystem::directory_iterator(origem))
    if (e.path().extension() != ".md")
      std::filesystem::copy_file(e.path(), destino / e.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace fisc::agent::teste
