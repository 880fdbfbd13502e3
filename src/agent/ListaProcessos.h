#pragma once
// The single-instance rule over the process list.
#include <filesystem>
#include <string_view>

namespace fisc::agent {

// True when more than one running process has the image name `nome`
// (compared without regard to letter case); the caller is one of them. The
// image name is the command name the kernel keeps for the process (the file
// name it was started under, cut at 15 characters), read from
// <raizProc>/<pid>/stat; zombies are not counted. false when the process
// list cannot be read.
bool ValidarSoftwareAberto(std::string_view nome,
                           const std::filesystem::path& raizProc = "/proc");

}  // namespace fisc::agent
