#pragma once
// The content stream of one prepared page: every item drawn as the Qt
// painter draws it, in compact form - one text operator per run with the
// glyphs shaped once, lines of one pen in one path, fills of one colour in
// one path, colour, pen and font set only when they change, a clip only
// where the text would cross its box.
#include <string>

#include "platform/report/PreparedReport.h"
#include "platform/report/pdf/FontCatalog.h"
#include "platform/report/pdf/PdfResources.h"

namespace fisc::report {

std::string PageContent(const TPreparedPage& page, const TFontCatalog& fonts, TPdfResources& resources);

// A paper side in whole points, as Qt's PDF writer gives it (A4 is
// 595 x 842).
double PagePoints(double mm);

// The point size Qt draws a font of `size` points with at 1200 dpi: a
// whole number of pixels per em.
double DrawnPointSize(double size);

}  // namespace fisc::report
