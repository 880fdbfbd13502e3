#pragma once
// Where the running program lives. Default folders of the configuration
// (PathSalvar, PathSchemas) are resolved beside the executable, as the host
// application keeps its company folders beside its own programs.
#include <string>

namespace fisc {

// Folder of the running executable, without a trailing separator; "" when
// the system cannot tell (no /proc). Read once per call: cheap enough for
// configuration reads, and never stale after an exec.
std::string ExecutableDir();

}  // namespace fisc
