#include "tools/fiscnfe/Commands.h"

#include <array>
#include <ostream>

namespace fisc::tools {

// Declared here, defined in the command's own file.
// (Add one line below and one entry in the table for a new command.)

namespace {

const std::array<Command, 0> kCommands = {{
}};

void Usage(std::ostream& err) {
  err << "uso: fiscnfe <comando> [argumentos]\n\ncomandos:\n";
  for (const auto& c : kCommands) err << "  " << c.usage << "\n";
}

}  // namespace

std::span<const Command> AllCommands() { return kCommands; }

int Dispatch(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    Usage(args.empty() ? err : out);
    return args.empty() ? 2 : 0;
  }
  for (const auto& c : kCommands)
    if (args[0] == c.name) return c.run(Args(args.begin() + 1, args.end()), out, err);
  err << "fiscnfe: comando desconhecido: " << args[0] << "\n";
  Usage(err);
  return 2;
}

}  // namespace fisc::tools
