#pragma once
// What an export of prepared pages to a PDF file is asked for: the file,
// its document information and the fonts. The last three fields only mean
// something to the Qt backend (its dialog and its own PDF writer).
#include <memory>
#include <string>

#include "platform/report/pdf/FontCatalog.h"

namespace fisc::report {

struct TPdfExportOptions {
  std::string FileName;  // replaced when it exists
  std::string Author, Creator, Producer, Title, Subject, Keywords;
  bool ShowDialog = false;  // ask for the file name first (only with a display)
  int Resolution = 1200;    // dpi of the page description (Qt's writer only)
  // The report engine's own writer (compact, fast) or Qt's QPdfWriter. The
  // environment variable FISC_PDF_WRITER=qt picks Qt's in any case, where Qt
  // is linked at all.
  bool NativeWriter = true;
  // Fonts of the native writer; shared with the report's measurer so texts
  // shaped for the layout are not shaped again. Null: a catalogue of its own.
  std::shared_ptr<const TFontCatalog> Fonts;
};

}  // namespace fisc::report
