#pragma once
// A report that needs no toolkit: it measures text with the font files
// themselves and exports with the report engine's own PDF writer. What a
// batch program uses; TQtReport adds the preview, the printer and Qt's
// picture decoding on top of it.
//
//   TPdfReport report;
//   report.LoadFromString(kTemplate);
//   report.SetDataSource(&tables);
//   report.PdfOptions.FileName = "out.pdf";
//   if (report.PrepareReport()) report.ExportPdf();
//
// Not thread-safe; use from one thread.
#include "platform/report/PrintOptions.h"
#include "platform/report/Report.h"
#include "platform/report/pdf/PdfExportOptions.h"

namespace fisc::report {

class TPdfReport : public TReport {
 public:
  // Installs the text measurer (TFontMeasurer) and shares its fonts with
  // the PDF writer, so no text is shaped twice.
  TPdfReport();

  // Settings of the preview and the printer: kept for a derived report
  // that has them, unused here.
  bool ShowProgress = false;
  TPrintOptions PrintOptions;
  TPdfExportOptions PdfOptions;

  // Nothing to show or print without a toolkit: both return false.
  virtual bool ShowPreparedReport();
  virtual bool Print();

  // The prepared pages to PdfOptions.FileName (PdfOptions.ShowDialog is for
  // reports with a display). Returns false when there is no page. Throws
  // EReportError as ExportReportPdf (PdfFileExport.h), and when a picture
  // cannot be read (PictureDecoder.h).
  virtual bool ExportPdf();
};

}  // namespace fisc::report
