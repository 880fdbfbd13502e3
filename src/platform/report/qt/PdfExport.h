#pragma once
// Export of prepared pages to a PDF file through QPdfWriter, with the
// document information set.
#include <memory>
#include <string>

#include "platform/report/PreparedReport.h"
#include "platform/report/pdf/FontCatalog.h"

class QWidget;

namespace fisc::report {

struct TPdfExportOptions {
  std::string FileName;  // replaced when it exists
  std::string Author, Creator, Producer, Title, Subject, Keywords;
  bool ShowDialog = false;  // ask for the file name first (only with a display)
  int Resolution = 1200;    // dpi of the page description (Qt's writer only)
  // The report engine's own writer (compact, fast) or Qt's QPdfWriter. The
  // environment variable FISC_PDF_WRITER=qt picks Qt's in any case.
  bool NativeWriter = true;
  // Fonts of the native writer; shared with the report's measurer so texts
  // shaped for the layout are not shaped again. Null: a catalogue of its own.
  std::shared_ptr<const TFontCatalog> Fonts;
};

// Writes every page, each at its own paper size. Returns false when there
// is no page or the user cancelled the dialog (no file is written then).
// The file is written beside its final name, under a fresh name of its own,
// and moved over it only when complete, so a failure never leaves half a
// PDF or destroys an old one. Throws EReportError when the file cannot be
// written (a full disk too) or the target exists and is not a regular file.
bool ExportToPdf(const TPreparedReport& report, const TPdfExportOptions& options, QWidget* parent = nullptr);

}  // namespace fisc::report
