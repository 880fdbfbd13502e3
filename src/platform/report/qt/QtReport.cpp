#include "platform/report/qt/QtReport.h"

#include "platform/report/qt/PreviewDialog.h"
#include "platform/report/qt/QtMeasurer.h"
#include "platform/report/qt/ReportUi.h"

namespace fisc::report {

TQtReport::TQtReport() { SetMeasurer(std::make_shared<TQtMeasurer>()); }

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
