#pragma once
// The "drive root" of a host path on this platform: the mount point of the
// file system that holds it.
#include <filesystem>

namespace fisc::agent {

// The highest folder above `caminho` (itself included) on the same file
// system; "/" when everything up to it is one file system. A path that does
// not exist gives its nearest existing parent's mount point.
std::filesystem::path PontoDeMontagem(const std::filesystem::path& caminho);

}  // namespace fisc::agent
