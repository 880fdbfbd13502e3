#pragma once
// Export of prepared pages to a PDF file through QPdfWriter, with the
// document information set.
#include "platform/report/PreparedReport.h"
#include "platform/report/pdf/PdfExportOptions.h"

class QWidget;

namespace fisc::report {

// Writes every page, each at its own paper size. Returns false when there
// is no page or the user cancelled the dialog (no file is written then).
// The file is written beside its final name, under a fresh name of its own,
// and moved over it only when complete, so a failure never leaves half a
// PDF or destroys an old one. Throws EReportError when the file cannot be
// written (a full disk too) or the target exists and is not a regular file.
bool ExportToPdf(const TPreparedReport& report, const TPdfExportOptions& options, QWidget* parent = nullptr);

}  // namespace fisc::report
