#pragma once
// Names of host folders and files (firma<N>, xmlent, xmlDown, tables and INI
// files) as the host's platform finds them: without regard to letter case.
//
//   fs::path firma = EntradaDoHost(app, "firma" + empresa, TTipoEntrada::Pasta);
//   if (firma.empty()) ...  // no such folder, in any letter case
#include <filesystem>
#include <string_view>

namespace fisc {

enum class TTipoEntrada { Pasta, Arquivo };

// The entry `nome` of `pasta` of the wanted kind: the exact name when it
// exists, else the first entry (in name order) whose name differs only in
// ASCII letter case. An empty path when there is none (or the folder cannot
// be read). `nome` is one name, never a path: the caller checks that.
std::filesystem::path EntradaDoHost(const std::filesystem::path& pasta, std::string_view nome,
                                    TTipoEntrada tipo);

}  // namespace fisc
