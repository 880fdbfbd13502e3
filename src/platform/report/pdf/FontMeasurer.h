#pragma once
// Text and picture measuring without a toolkit: HarfBuzz shaping on the
// font files fontconfig picks, rounded as Qt's unhinted font engine rounds
// at 1200 dpi, so a layout made here matches one made with TQtMeasurer and
// the preview, the printer and the PDF still show the same pages. Each
// distinct text is shaped once per face and font size.
#include <memory>

#include "platform/report/ReportMeasurer.h"
#include "platform/report/pdf/FontCatalog.h"

namespace fisc::report {

class TFontMeasurer final : public IReportMeasurer {
 public:
  // Shares the catalogue (and so the shaped texts) with a PDF writer.
  explicit TFontMeasurer(std::shared_ptr<const TFontCatalog> fonts = nullptr);

  double TextWidth(const TFont& font, std::string_view utf8) const override;
  TFontMetrics Metrics(const TFont& font) const override;
  std::optional<TPixelSize> PictureSize(const TPicture& picture) const override;

  const std::shared_ptr<const TFontCatalog>& Fonts() const { return fonts_; }

 private:
  std::shared_ptr<const TFontCatalog> fonts_;
};

// Width in mm of a shaped text at `pointSize`, each advance rounded to
// 1/64 pixel at 1200 dpi as Qt rounds it.
double ShapedWidthMM(const TShapedText& shaped, const TFontFace& face, double pointSize);

}  // namespace fisc::report
