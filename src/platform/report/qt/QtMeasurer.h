#pragma once
// Text and picture measuring with Qt's fonts and image readers, at 1200 dpi
// with hinting off: the sizes the layout computes are those the PDF and the
// printer draw, and the preview (at a lower resolution) differs only by
// rounding.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/report/ReportMeasurer.h"

namespace fisc::report {

class TQtMeasurer final : public IReportMeasurer {
 public:
  // REQUIRES: a QGuiApplication (or QApplication) exists; throws
  // EReportError otherwise.
  TQtMeasurer();

  double TextWidth(const TFont& font, std::string_view utf8) const override;
  TFontMetrics Metrics(const TFont& font) const override;
  std::optional<TPixelSize> PictureSize(const TPicture& picture) const override;

 private:
  struct Entry {
    TFont Font;
    QFont QtFont;
    QFontMetricsF Fm;
  };
  const Entry& Get(const TFont& font) const;

  QImage device_;  // only its resolution matters
  mutable std::vector<std::unique_ptr<Entry>> fonts_;
  mutable const Entry* last_ = nullptr;
  mutable std::unordered_map<const void*, std::pair<TPicture, std::optional<TPixelSize>>> pictures_;
};

}  // namespace fisc::report
