#pragma once
// The report engine's own PDF writer: the prepared pages as a compact PDF,
// drawn as the Qt painter draws them (same fonts, positions, lines, fills,
// pictures), with the document information in place. Needs no toolkit.
#include <string>

#include "platform/report/PdfInfo.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/pdf/FontCatalog.h"
#include "platform/report/pdf/PdfResources.h"

namespace fisc::report {

struct TPdfWriteOptions {
  TPdfDocumentInfo Info;
  // zlib level of page content and fonts: 1 costs a third of the default
  // level's time and gives a file only a few per cent larger.
  int Compression = 1;
  TPictureDecoder DecodePicture;  // PNG, GIF and BMP pictures; JPEG goes as it is
};

// The file's bytes. Throws EReportError when a font or picture cannot be
// used.
std::string WriteReportPdf(const TPreparedReport& report, const TFontCatalog& fonts, const TPdfWriteOptions& options);

}  // namespace fisc::report
