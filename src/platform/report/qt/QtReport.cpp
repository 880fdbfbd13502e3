#include "platform/report/qt/QtReport.h"

#include <cstdlib>
#include <string_view>

#include "platform/report/qt/PreviewDialog.h"
#include "platform/report/qt/QtMeasurer.h"
#include "platform/report/qt/ReportUi.h"

namespace fisc::report {

TQtReport::TQtReport() {
  // The toolkit-free measurer gives Qt's own widths and metrics, shaping
  // each text once; its fonts go on to the PDF writer. FISC_PDF_WRITER=qt
  // keeps the whole earlier road (Qt's measurer and Qt's PDF writer).
  const char* env = std::getenv("FISC_PDF_WRITER");
  if (env && std::string_view(env) == "qt") {
    SetMeasurer(std::make_shared<TQtMeasurer>());
    PdfOptions.Fonts = nullptr;
  }
}

bool TQtReport::PrepareReport(bool clearLastReport) {
  TPrepareProgress progress(*this, ShowProgress);
  return TReport::PrepareReport(clearLastReport);
}

bool TQtReport::ShowPreparedReport(QWidget* parent) {
  if (!DisplayAvailable()) return false;
  TPreviewDialog dialog(PreparedPages(), PrintOptions, PdfOptions, parent);
  dialog.exec();
  return true;
}

bool TQtReport::Print(QWidget* parent) { return PrintReport(PreparedPages(), PrintOptions, nullptr, parent); }

bool TQtReport::ExportPdf(QWidget* parent) { return ExportToPdf(PreparedPages(), PdfOptions, parent); }

}  // namespace fisc::report
