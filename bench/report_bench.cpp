// Preparing and exporting to PDF a report of 3 mm rows, one page against
// forty: the cost should grow linearly with the pages (goal: 40 pages at
// most 45 times one page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/qt/PdfExport.h"
#include "platform/report/qt/QtReport.h"

namespace {

using namespace fisc::report;

// A4 with 7 mm margins: 283 mm of body, a 10 mm header and a 3 mm footer
// leave 270 mm, exactly 90 rows of 3 mm per page.
constexpr int kRowsPerPage = 90;

constexpr const char* kTemplate = R"({
  "Styles": { "cell": { "Font": { "Name": "Times New Roman", "Size": 6 }, "Frame": "LR", "WordWrap": false,
                        "StretchToBand": true, "Margins": [0.5, 0, 0.5, 0] } },
  "Pages": [ { "Name": "Page1", "PaperWidth": 210, "PaperHeight": 297, "Margins": [5, 7, 5, 7], "Bands": [
    { "Name": "Cabecalho", "Kind": "PageHeader", "Height": 10, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 200, 10], "Frame": "All", "Text": "DADOS DOS PRODUTOS - Folha [Page]",
        "Font": { "Name": "Arial", "Size": 8, "Bold": true }, "HAlign": "Center", "VAlign": "Center" } ] },
    { "Name": "Itens", "Kind": "MasterData", "DataSet": "Itens", "Height": 3, "CanGrow": true, "Objects": [
      { "Kind": "Text", "Style": "cell", "Bounds": [0, 0, 16, 3], "Text": "[Itens.Codigo]", "HAlign": "Center" },
      { "Kind": "Text", "Style": "cell", "Bounds": [16, 0, 120, 3], "Text": "[Itens.Descricao]" },
      { "Kind": "Text", "Style": "cell", "Bounds": [136, 0, 32, 3], "Text": "[Itens.Quantidade]",
        "HAlign": "Right", "DisplayFormat": ",0.00##" },
      { "Kind": "Text", "Style": "cell", "Bounds": [168, 0, 32, 3], "Text": "[Itens.Valor]",
        "HAlign": "Right", "DisplayFormat": "%2.2n" } ] },
    { "Name": "Rodape", "Kind": "PageFooter", "Height": 3, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 100, 3], "Text": "Impresso em [Date] [Time]",
        "Font": { "Name": "Arial", "Size": 5 } } ] }
  ] } ]
})";

class Items : public IReportDataSet, public IReportDataSource {
 public:
  explicit Items(int rows) : rows_(rows) {}
  std::string Name() const override { return "Itens"; }
  int RecordCount() const override { return rows_; }
  std::optional<FieldValue> Field(int row, std::string_view name) const override {
    if (SameName(name, "Codigo")) return FieldValue::FromText(std::to_string(100000 + row));
    if (SameName(name, "Descricao")) return FieldValue::FromText("PRODUTO DE TESTE NUMERO " + std::to_string(row));
    if (SameName(name, "Quantidade")) return FieldValue::FromFloat(row * 1.25);
    if (SameName(name, "Valor")) return FieldValue::FromFloat(row * 1234.567);
    return std::nullopt;
  }
  const IReportDataSet* DataSet(std::string_view name) const override {
    return SameName(name, "Itens") ? this : nullptr;
  }

 private:
  int rows_;
};

void PrepareAndExport(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Items data(pages * kRowsPerPage);
  TQtReport report;
  report.LoadFromString(kTemplate);
  report.SetDataSource(&data);
  TPdfExportOptions pdf;
  pdf.FileName = (std::filesystem::temp_directory_path() / ("report_bench_" + std::to_string(pages) + ".pdf")).string();
  pdf.Title = "Benchmark";
  for (auto _ : state) {
    report.PrepareReport();
    ExportToPdf(report.PreparedPages(), pdf);
  }
  if (report.PreparedPages().PageCount() != pages) state.SkipWithError("unexpected page count");
  state.counters["pages"] = report.PreparedPages().PageCount();
  std::filesystem::remove(pdf.FileName);
}

BENCHMARK(PrepareAndExport)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
