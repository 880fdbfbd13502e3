// Calvix, the DANFE printer: prints the stored invoice of a company,
// started by the host application as "Calvix EMPRESA CHAVE".
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "printer/CalvixAvisos.h"
#include "printer/CalvixEntry.h"

int main(int argc, char** argv) {
  using namespace fisc::printer;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string erro;
  auto linha = LerArgumentos(args, erro);
  if (!linha) {
    std::cerr << "Calvix: " << erro << "\n" << kUsoCalvix;
    return 2;
  }
  if (linha->Ajuda) {
    std::cout << kUsoCalvix;
    return 0;
  }

  // Without any display Qt would abort before a message could be shown:
  // work off-screen then (PDF export still works; messages go to stderr).
  std::string plataforma = PlataformaQt(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                        std::getenv("WAYLAND_DISPLAY"));
  // An export needs no display at all.
  if (!linha->ArquivoPDF.empty()) plataforma = PlataformaQtParaPdf(std::getenv("QT_QPA_PLATFORM"));
  // A preview on a local display that is not there would abort inside Qt.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (plataforma.empty() && (wayland == nullptr || *wayland == '\0') && std::getenv("QT_QPA_PLATFORM") == nullptr &&
      !TelaLocalExiste(std::getenv("DISPLAY"))) {
    std::cerr << "Calvix: a tela \"" << std::getenv("DISPLAY")
              << "\" não pode ser aberta: a visualização do DANFE não está disponível (use --pdf ARQUIVO).\n";
    return 1;
  }
  if (!plataforma.empty()) setenv("QT_QPA_PLATFORM", plataforma.c_str(), 1);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Calvix"));
  TAvisosCalvix avisos(std::cerr);
  // Everything happens before the event loop would start; when the road
  // ends (preview closed, message acknowledged) the program ends with it.
  return ExecutarCalvix(*linha, avisos);
}
