#pragma once
// Printing prepared pages through QPrinter.
#include "platform/report/PreparedReport.h"
#include "platform/report/PrintOptions.h"

class QPrinter;
class QWidget;

namespace fisc::report {

// Prints every page (or the range chosen in the dialog), each on paper of
// its own size with the paper's top-left corner as origin. `setup`, when
// given, is a printer the user has already set up (page setup in the
// preview): its paper is kept, and pages larger than it are scaled down to
// fit. Returns false when
// there is nothing to print or the user cancels the dialog. Throws
// EReportError when the named printer does not exist, no printer is
// available or printing fails.
bool PrintReport(const TPreparedReport& report, const TPrintOptions& options, QPrinter* setup = nullptr,
                 QWidget* parent = nullptr);

}  // namespace fisc::report
