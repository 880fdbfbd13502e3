#pragma once
// Running an outside tool from a test (xmllint, pdftotext, a built program).
//
//   if (!TemFerramenta("xmllint")) GTEST_SKIP() << "sem xmllint";
//   auto r = ExecutarComando("xmllint --noout " + Citado(arquivo));
//   EXPECT_EQ(r.Status, 0) << r.Saida;
#include <filesystem>
#include <string>

namespace fisc::teste {

struct TResultadoComando {
  int Status = -1;    // exit status; -1 when the command did not end normally
  std::string Saida;  // standard output and standard error together
};

// Runs the command line through the shell.
TResultadoComando ExecutarComando(const std::string& comando);

// The tool is found on PATH.
bool TemFerramenta(const std::string& nome);

// The path in single quotes for the shell (quotes inside it escaped).
std::string Citado(const std::filesystem::path& caminho);

}  // namespace fisc::teste
