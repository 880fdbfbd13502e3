// fiscnfe: command-line inspector for NF-e files, keys and service answers.
#include <exception>
#include <iostream>
#include <string_view>

#include "tools/fiscnfe/Commands.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "fiscnfe " << FISC_VERSAO << "\n";
    return 0;
  }
  try {
    return fisc::tools::Dispatch(fisc::tools::Args(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "fiscnfe: " << e.what() << "\n";
    return 1;
  }
}
