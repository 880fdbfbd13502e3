#pragma once
// A report with Qt's fonts and outputs: what a program uses.
//
//   TQtReport report;                        // needs a QApplication
//   report.LoadFromString(kTemplate);
//   report.SetDataSource(&tables);
//   report.ShowProgress = true;
//   if (report.PrepareReport()) report.ShowPreparedReport();
//
// Not thread-safe; use on the GUI thread.
#include "platform/report/qt/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/qt/ReportPrinter.h"

class QWidget;

namespace fisc::report {

class TQtReport : public TReport {
 public:
  // Installs the text measurer (TFontMeasurer: no toolkit needed to
  // prepare and export to PDF; the preview and dialogs need a
  // QApplication).
  TQtReport();

  // Show a progress window while preparing (only where a display exists).
  bool ShowProgress = false;
  TPrintOptions PrintOptions;
  TPdfExportOptions PdfOptions;

  bool PrepareReport(bool clearLastReport = true) override;

  // The prepared pages in the modal preview; returns when it is closed,
  // true. Without a display there is nobody to close it: it shows nothing
  // and returns false at once.
  bool ShowPreparedReport(QWidget* parent = nullptr);

  // Print / export the prepared pages with PrintOptions / PdfOptions; see
  // PrintReport and ExportToPdf.
  bool Print(QWidget* parent = nullptr);
  bool ExportPdf(QWidget* parent = nullptr);
};

}  // namespace fisc::report
