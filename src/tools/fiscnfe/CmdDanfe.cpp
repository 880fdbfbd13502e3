// fiscnfe danfe ARQUIVO -o SAIDA.pdf: renders the DANFE of every invoice of
// an NF-e XML file (nfeProc or bare NFe, one or many) into one PDF, with the
// printer's own components - the embedded template and Calvix's settings -
// so the PDF is what Calvix would write. Needs no display and loads no UI
// toolkit: the report is laid out with the font files and written by the
// report engine's own PDF writer (FISC_PDF_WRITER=qt is Calvix's and the
// benchmarks' switch, not this command's). Prints the file written and its
// page count.
// Exit status: 0 written, 1 file, template or render error (or no invoice
// in the file), 2 usage error.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "nfe/danfere/DANFEPdf.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "tools/fiscnfe/Commands.h"

namespace fisc::tools {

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

  try {
    TDANFEPdf form;
    form.FiscNFeDANFERE1.MostrarStatus = false;
    form.FiscNFeDANFERE1.Detalhado = true;  // as Calvix's preview prints it
    form.FiscNFeDANFERE1.ArquivoPDF = saida;
    TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
    notas.LoadFromFile(arquivo);
    if (notas.Count() == 0) {
      err << "fiscnfe danfe: " << arquivo << ": nenhuma NF-e no arquivo\n";
      return 1;
    }
    // As notas.ImprimirPDF(), in two steps: the prepared pages hold all
    // they print, so the invoices (the file's text and its model, a third of
    // the memory of a large invoice) are freed before the PDF is written.
    const bool preparado = form.FiscNFeDANFERE1.PrepararDANFEPDF(nullptr);
    const int quantas = notas.Count();
    form.FiscNFeDANFERE1.dmDanfe().NFe = nullptr;
    notas.Clear();
    if (!preparado || form.rptReport.PreparedPages().Empty()) {
      err << "fiscnfe danfe: " << arquivo << ": o DANFE não gerou nenhuma página\n";
      return 1;
    }
    form.rptReport.ExportPdf();
    out << "PDF gravado: " << saida << " (" << quantas << " NF-e, "
        << form.rptReport.PreparedPages().PageCount() << " página(s))\n";
    return 0;
  } catch (const std::exception& e) {
    const std::string msg = e.what();
    err << "fiscnfe danfe: ";
    if (msg.find(arquivo) == std::string::npos) err << arquivo << ": ";
    err << msg << "\n";
    return 1;
  }
}

}  // namespace fisc::tools
