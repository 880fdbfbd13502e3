#pragma once
// The inspector's commands. Each command lives in its own file and is listed
// once in Commands.cpp.
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace fisc::tools {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // one line, shown by "fiscnfe help"
  // Returns the process exit status; writes results to out, messages to err.
  int (*run)(const Args& args, std::ostream& out, std::ostream& err);
};

std::span<const Command> AllCommands();

// Runs "fiscnfe <args...>" as the program would; used by main and tests.
int Dispatch(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace fisc::tools
