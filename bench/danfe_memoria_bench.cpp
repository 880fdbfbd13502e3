// The memory of one DANFE to PDF on the engine's own writer, warm: the same
// runs as danfe_pdf_bench's (XML into the component, data sets, layout, PDF
// file), on the real invoice of 41 items and on one of 990 made from it.
// Counters (C++ heap only, see ContaHeap.h; the whole process is measured
// with heaptrack or /usr/bin/time):
//   heap_pico      the most the runs held above what was in use before them
//                  (the invoice, its data sets, every prepared page and the
//                  PDF being written, at once);
//   heap_paginas   what the prepared pages of one document hold.
//
// The invoices come from ../shared/reference (skipped when absent).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NotaSintetica.h"
#include "ContaHeap.h"
#include "nfe/danfere/FrmDANF.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"

namespace {

namespace fs = std::filesystem;

benchmark::Counter Bytes(size_t n) {
  return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void DanfeMemoria(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  const std::string xml = nota_sintetica::Nota(itens);
  if (xml.empty()) {
    state.SkipWithError("../shared/reference ausente");
    return;
  }
  const std::string pdf = (fs::temp_directory_path() / ("danfe_memoria_bench_" + std::to_string(itens) + ".pdf")).string();
  fisc::TFrmDANF form;
  form.FiscNFeDANFERE1.MostrarStatus = false;
  form.FiscNFeDANFERE1.Detalhado = true;
  form.FiscNFeDANFERE1.ArquivoPDF = pdf;
  fisc::TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
  const size_t antes = conta_heap::EmUso();
  conta_heap::Reiniciar();
  for (auto _ : state) {
    // Each run from nothing, as a process prints one invoice: the pages of
    // the run before would otherwise live through this one's reading.
    form.rptReport.PreparedPages().Clear();
    notas.Clear();
    notas.LoadFromString(xml);
    notas.ImprimirPDF();
  }
  const size_t pico = conta_heap::Pico();
  const size_t comPaginas = conta_heap::EmUso();
  const int paginas = form.rptReport.PreparedPages().PageCount();
  form.rptReport.PreparedPages().Clear();
  state.counters["heap_pico"] = Bytes(pico - antes);
  state.counters["heap_paginas"] = Bytes(comPaginas - conta_heap::EmUso());
  state.counters["paginas"] = paginas;
  fs::remove(pdf);
}
BENCHMARK(DanfeMemoria)->Arg(41)->Arg(990)->Unit(benchmark::kMillisecond);

}  // namespace

// The engine's own writer needs no QGuiApplication (fiscnfe runs it without one).
BENCHMARK_MAIN();
