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
#include "platform/report/pdf/PdfReport.h"
#include "platform/report/qt/PdfExport.h"
#include "platform/report/qt/ReportPrinter.h"

class QWidget;

namespace fisc::report {

class TQtReport : public TPdfReport {
 public:
  // Keeps the toolkit-free text measurer (no toolkit needed to prepare and
  // export to PDF; the preview and dialogs need a QApplication), unless
  // FISC_PDF_WRITER=qt asks for Qt's whole road.
  TQtReport();

  // ShowProgress: a progress window while preparing (only where a display
  // exists).
  bool PrepareReport(bool clearLastReport = true) override;

  // The prepared pages in the modal preview; returns when it is closed,
  // true. Without a display there is nobody to close it: it shows nothing
  // and returns false at once.
  bool ShowPreparedReport(QWidget* parent);
  bool ShowPreparedReport() override { return ShowPreparedReport(nullptr); }

  // Print / export the prepared pages with PrintOptions / PdfOptions; see
  // PrintReport and ExportToPdf (pictures decoded by Qt, FISC_PDF_WRITER=qt
  // honoured).
  bool Print(QWidget* parent);
  bool Print() override { return Print(nullptr); }
  bool ExportPdf(QWidget* parent);
  bool ExportPdf() override { return ExportPdf(nullptr); }
};

}  // namespace fisc::report
