#pragma once
// The agent's command line.
//
//   Pelorin [--app-dir PASTA] [--raiz PASTA] [--once]
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fisc::agent {

struct TOpcoesPelorin {
  std::optional<std::filesystem::path> PastaAplicacao;  // --app-dir
  std::optional<std::filesystem::path> Raiz;            // --raiz
  bool UmaVez = false;                                  // --once
  bool Ajuda = false;                                   // --help
};

inline constexpr std::string_view kUsoPelorin =
    "uso: Pelorin [--app-dir PASTA] [--raiz PASTA] [--once]\n"
    "  --app-dir PASTA  pasta da aplicação (padrão: a pasta do executável)\n"
    "  --raiz PASTA     raiz onde fica KV/Schemas (padrão: o ponto de montagem da pasta da "
    "empresa)\n"
    "  --once           uma consulta e termina (0: consulta concluída; 1: interrompida)\n";

// Nothing, with `erro` set, for a malformed command line.
std::optional<TOpcoesPelorin> LerOpcoes(const std::vector<std::string>& args, std::string& erro);

}  // namespace fisc::agent
