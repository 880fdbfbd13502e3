#pragma once
// Automatic start with the desktop session: an XDG autostart entry
// "<Valor>.desktop" whose Exec runs the agent's executable.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fisc::agent {

// Where the entry may live, in order of preference: the folder named by
// FISC_AUTOSTART alone when that is set (installations and tests); else the
// system-wide /etc/xdg/autostart, then the user's $XDG_CONFIG_HOME/autostart
// (~/.config/autostart).
std::vector<std::filesystem::path> PastasAutostart();

// The Exec value that runs `executavel` with `argumentos`: each in double
// quotes, escaped by the desktop-entry rules. Nothing when one holds a line
// break or another control character (it could add lines to the entry).
std::optional<std::string> ExecDaEntrada(const std::filesystem::path& executavel,
                                         const std::vector<std::string>& argumentos = {});

// Writes "<Valor>.desktop" into the first of `pastas` that takes it, unless
// an entry of that name already exists in any of them: an existing entry is
// never changed, even when it points elsewhere. Every failure is swallowed.
// Returns the file written, or nothing.
std::optional<std::filesystem::path> GravaRegistro(const std::vector<std::filesystem::path>& pastas,
                                                   std::string_view Valor,
                                                   const std::filesystem::path& Endereco,
                                                   const std::vector<std::string>& argumentos = {});

}  // namespace fisc::agent
