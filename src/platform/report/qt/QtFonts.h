#pragma once
// Fonts of templates on Qt. Templates name Windows fonts; they print with
// the metric-compatible Liberation families (fonts-liberation), so text
// takes the room the template was drawn for.
#include <QFont>
#include <QString>
#include <string_view>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

// "Arial" -> "Liberation Sans", "Times New Roman" -> "Liberation Serif",
// "Courier New" -> "Liberation Mono", "Arial Narrow" -> "Liberation Sans
// Narrow" (any letter case); other names pass through.
QString ResolveFontFamily(std::string_view name);

// Makes sure the Liberation families are known to Qt, registering the files
// of /usr/share/fonts/truetype/liberation when the system lookup lacks them.
// REQUIRES: a QGuiApplication exists.
void EnsureReportFonts();

// The QFont for a template font at `scale` times its point size. Hinting is
// off so that advances scale linearly and measuring at one resolution
// agrees with drawing at another.
QFont MakeQFont(const TFont& font, double scale = 1.0);

}  // namespace fisc::report
