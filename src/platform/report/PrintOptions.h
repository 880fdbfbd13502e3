#pragma once
// What a print request asks of the printer. Plain data, so a report that
// cannot print (no toolkit) still carries the settings a program gives it.
#include <string>

namespace fisc::report {

struct TPrintOptions {
  int Copies = 1;
  bool ShowDialog = false;   // the print dialog first (only with a display)
  std::string PrinterName;   // empty: the system's default printer
  // Print into this PDF file instead of a printer: batch runs and tests.
  std::string OutputFileName;
};

}  // namespace fisc::report
