#include "platform/report/qt/QtMeasurer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include "platform/report/qt/QtFonts.h"

namespace fisc::report {

namespace {

constexpr double kDpi = 1200;
constexpr double kDotsPerMM = kDpi / 25.4;

}  // namespace

TQtMeasurer::TQtMeasurer() : device_(1, 1, QImage::Format_ARGB32) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EReportError("O relatório precisa de uma QGuiApplication para medir textos.");
  EnsureReportFonts();
  int dpm = static_cast<int>(kDpi / 0.0254 + 0.5);
  device_.setDotsPerMeterX(dpm);
  device_.setDotsPerMeterY(dpm);
}

const TQtMeasurer::Entry& TQtMeasurer::Get(const TFont& font) const {
  if (last_ && last_->Font == font) return *last_;
  for (const auto& e : fonts_) {
    if (e->Font == font) {
      last_ = e.get();
      return *last_;
    }
  }
  QFont qf(MakeQFont(font), &device_);
  fonts_.push_back(std::make_unique<Entry>(Entry{font, qf, QFontMetricsF(qf, &device_)}));
  last_ = fonts_.back().get();
  return *last_;
}

double TQtMeasurer::TextWidth(const TFont& font, std::string_view utf8) const {
  if (utf8.empty()) return 0;
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return Get(font).Fm.horizontalAdvance(s) / kDotsPerMM;
}

TFontMetrics TQtMeasurer::Metrics(const TFont& font) const {
  const Entry& e = Get(font);
  return TFontMetrics{e.Fm.ascent() / kDotsPerMM, e.Fm.descent() / kDotsPerMM};
}

std::optional<TPixelSize> TQtMeasurer::PictureSize(const TPicture& picture) const {
  if (picture.Empty()) return std::nullopt;
  if (!picture.IsEncoded()) return TPixelSize{picture.PixelWidth(), picture.PixelHeight()};
  auto it = pictures_.find(picture.Key());
  if (it != pictures_.end()) return it->second.second;
  QByteArray bytes = QByteArray::fromRawData(picture.Encoded().data(),
                                             static_cast<qsizetype>(picture.Encoded().size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  std::optional<TPixelSize> size;
  QSize s = reader.size();
  if (!s.isValid()) {
    QImage img = reader.read();
    if (!img.isNull()) s = img.size();
  }
  if (s.isValid() && s.width() > 0 && s.height() > 0) size = TPixelSize{s.width(), s.height()};
  // Keeping the picture alive keeps its key from being reused by another.
  pictures_.emplace(picture.Key(), std::make_pair(picture, size));
  return size;
}

}  // namespace fisc::report
