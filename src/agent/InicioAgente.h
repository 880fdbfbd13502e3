#pragma once
// What the agent does when it starts, before its first run: automatic start
// registration, the single-instance rule, the log folder and the removal of
// old logs, in that order.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agent/Relogio.h"

namespace fisc::agent {

// Name of the agent's executable: the image name the single-instance rule
// looks for and the file the autostart entry runs.
inline constexpr std::string_view kNomeExecutavel = "Pelorin";
// Name of the autostart entry.
inline constexpr std::string_view kValorAutostart = "Pelorin";

struct TParametrosInicio {
  // Folder of the running executable; the autostart entry runs the file
  // kNomeExecutavel in it, whatever name this process was started under.
  std::filesystem::path PastaExecutavel;
  // Folder of the host application (the executable's unless replaced).
  std::filesystem::path PastaAplicacao;
  // Where the autostart entry may go; empty: no registration.
  std::vector<std::filesystem::path> PastasAutostart;
  // What the autostart entry passes to the executable: the --app-dir and
  // --raiz this agent was given (absolute), so an installed agent, whose
  // folder is not the application's, starts on the same folders next time.
  std::vector<std::string> ArgumentosAutostart;
  std::filesystem::path RaizProc = "/proc";
  TRelogio Agora = RelogioDoSistema();
};

struct TInicioAgente {
  bool OutraInstancia = false;  // the process is to end without a run
  std::filesystem::path PastaLog;
};

// Every step runs even when another instance is found; none raises.
TInicioAgente IniciarAgente(const TParametrosInicio& p);

}  // namespace fisc::agent
