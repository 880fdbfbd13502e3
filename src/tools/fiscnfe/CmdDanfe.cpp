// fiscnfe danfe ARQUIVO -o SAIDA.pdf: renders the DANFE of every invoice of
// an NF-e XML file (nfeProc or bare NFe, one or many) into one PDF, with the
// printer's own form - the embedded template and Calvix's settings - so the
// PDF is what Calvix would show. Works without a display: the report is laid
// out off-screen. Prints the file written and its page count.
// Exit status: 0 written, 1 file, template or render error (or no invoice
// in the file), 2 usage error.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "tools/fiscnfe/Commands.h"

#ifdef FISC_FISCNFE_DANFE
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "nfe/danfere/FrmDANF.h"
#endif

namespace fisc::tools {

#ifdef FISC_FISCNFE_DANFE
namespace {

// Qt's PDF road (FISC_PDF_WRITER=qt) needs Qt's fonts, hence a
// QGuiApplication; the report engine's own writer needs none. A program (or
// test) that has one already keeps it; otherwise one lives for this command
// only, off-screen unless QT_QPA_PLATFORM asks for something else.
class QtParaRenderizar {
 public:
  QtParaRenderizar() {
    if (QCoreApplication::instance()) return;
    const char* escritor = std::getenv("FISC_PDF_WRITER");
    if (escritor == nullptr || std::string(escritor) != "qt") return;
    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    if (plataforma == nullptr || *plataforma == '\0') argc_ = 3;
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }

 private:
  char nome_[8] = "fiscnfe";
  char opcao_[10] = "-platform";
  char valor_[10] = "offscreen";
  char* argv_[4] = {nome_, opcao_, valor_, nullptr};
  int argc_ = 1;
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace
#endif

int CmdDanfe(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> arquivos;
  std::string saida;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) {
        err << "fiscnfe danfe: a opção " << a << " precisa do nome do PDF\n";
        return 2;
      }
      saida = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "fiscnfe danfe: opção desconhecida: " << a << "\n";
      return 2;
    } else {
      arquivos.push_back(a);
    }
  }
  if (arquivos.size() != 1 || saida.empty()) {
    err << "uso: fiscnfe danfe ARQUIVO -o SAIDA.pdf\n";
    return 2;
  }
  const std::string& arquivo = arquivos[0];

#ifdef FISC_FISCNFE_DANFE
  try {
    QtParaRenderizar qt;
    TFrmDANF form;
    form.FiscNFeDANFERE1.MostrarStatus = false;
    form.FiscNFeDANFERE1.Detalhado = true;  // as Calvix's preview prints it
    form.FiscNFeDANFERE1.ArquivoPDF = saida;
    TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
    notas.LoadFromFile(arquivo);
    if (notas.Count() == 0) {
      err << "fiscnfe danfe: " << arquivo << ": nenhuma NF-e no arquivo\n";
      return 1;
    }
    notas.ImprimirPDF();
    if (form.rptReport.PreparedPages().Empty()) {
      err << "fiscnfe danfe: " << arquivo << ": o DANFE não gerou nenhuma página\n";
      return 1;
    }
    out << "PDF gravado: " << saida << " (" << notas.Count() << " NF-e, "
        << form.rptReport.PreparedPages().PageCount() << " página(s))\n";
    return 0;
  } catch (const std::exception& e) {
    const std::string msg = e.what();
    err << "fiscnfe danfe: ";
    if (msg.find(arquivo) == std::string::npos) err << arquivo << ": ";
    err << msg << "\n";
    return 1;
  }
#else
  (void)out;
  (void)arquivo;
  err << "fiscnfe danfe: este fiscnfe foi compilado sem o DANFE (FISC_BUILD_GUI desligado)\n";
  return 1;
#endif
}

}  // namespace fisc::tools
