#include "platform/report/qt/QtFonts.h"

#include <QDir>
#include <QFontDatabase>

#include "platform/report/ReportData.h"

namespace fisc::report {

QString ResolveFontFamily(std::string_view name) {
  if (SameName(name, "Arial")) return QStringLiteral("Liberation Sans");
  if (SameName(name, "Times New Roman")) return QStringLiteral("Liberation Serif");
  if (SameName(name, "Courier New")) return QStringLiteral("Liberation Mono");
  if (SameName(name, "Arial Narrow")) return QStringLiteral("Liberation Sans Narrow");
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void EnsureReportFonts() {
  const QStringList families = QFontDatabase::families();
  if (families.contains(QStringLiteral("Liberation Sans")) && families.contains(QStringLiteral("Liberation Serif")))
    return;
  QDir dir(QStringLiteral("/usr/share/fonts/truetype/liberation"));
  for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
    QFontDatabase::addApplicationFont(dir.filePath(file));
}

QFont MakeQFont(const TFont& font, double scale) {
  QFont f(ResolveFontFamily(font.Name));
  f.setPointSizeF(font.Size * scale);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
  return f;
}

}  // namespace fisc::report
