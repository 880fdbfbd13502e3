// The DANFE to PDF, today's Qt road against the report engine's own
// writer, in one binary: a real invoice of 41 items and one of 990 made
// from it (its items repeated in order and renumbered, everything else as
// it stands - as the peers' make_synth.py makes the file they are timed
// on). Each run is one document, warm: XML into the component, data sets,
// layout, PDF file. The file size is reported too.
//
// The invoices come from ../shared/reference (skipped when absent).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "NotaSintetica.h"
#include "nfe/danfere/DANFEPdf.h"
#include "nfe/danfere/FrmDANF.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "platform/report/qt/QtMeasurer.h"

namespace {

namespace fs = std::filesystem;

const std::string& Nota(int itens) {
  static const std::string n41 = nota_sintetica::Nota(41), n990 = nota_sintetica::Nota(990);
  return itens == 41 ? n41 : n990;
}

// One road's runs on the printer's form or the toolkit-free components.
template <class TForm>
void Rodar(benchmark::State& state, TForm& form, const std::string& xml, const std::string& pdf) {
  form.FiscNFeDANFERE1.MostrarStatus = false;
  form.FiscNFeDANFERE1.Detalhado = true;
  form.FiscNFeDANFERE1.ArquivoPDF = pdf;
  fisc::TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
  for (auto _ : state) {
    notas.Clear();
    notas.LoadFromString(xml);
    notas.ImprimirPDF();
  }
  state.counters["paginas"] = form.rptReport.PreparedPages().PageCount();
}

// arg 0: items; arg 1: 0 = Qt's road (Qt measurer, QPdfWriter), 1 = the
// engine's own writer on the printer's form, 2 = the same writer on the
// toolkit-free components (fiscnfe's road).
void DanfePdf(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  const int estrada = static_cast<int>(state.range(1));
  const std::string& xml = Nota(itens);
  if (xml.empty()) {
    state.SkipWithError("../shared/reference ausente");
    return;
  }
  const std::string pdf = (fs::temp_directory_path() / ("danfe_pdf_bench_" + std::to_string(itens) + ".pdf")).string();
  if (estrada == 2) {
    fisc::TDANFEPdf d;
    Rodar(state, d, xml, pdf);
    state.SetLabel("sem Qt");
  } else {
    fisc::TFrmDANF form;
    if (estrada == 0) {
      form.rptReport.SetMeasurer(std::make_shared<fisc::report::TQtMeasurer>());
      form.rptReport.PdfOptions.NativeWriter = false;
    }
    Rodar(state, form, xml, pdf);
    state.SetLabel(estrada == 1 ? "nativo" : "qt");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(pdf));
  fs::remove(pdf);
}
BENCHMARK(DanfePdf)->ArgsProduct({{41, 990}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // Qt's road needs it
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
