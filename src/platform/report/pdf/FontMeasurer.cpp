#include "platform/report/pdf/FontMeasurer.h"

#include <cmath>

#include "platform/report/pdf/ImageHeader.h"

namespace fisc::report {

namespace {

constexpr double kDpi = 1200;
constexpr double kMMPerPixel = 25.4 / kDpi;

}  // namespace

double ShapedWidthMM(const TShapedText& shaped, const TFontFace& face, double pointSize) {
  // Qt's engine truncates each glyph's own advance to 1/64 pixel; the
  // kerning HarfBuzz adds is rounded on its own, halves upwards.
  const double ppem = std::round(pointSize * kDpi / 72.0);
  const double scale = ppem * 64.0 / face.UnitsPerEm();
  int64_t sum = 0;
  for (size_t i = 0; i < shaped.Glyphs.size(); ++i) {
    const int32_t nominal = face.GlyphAdvance(shaped.Glyphs[i]);
    sum += static_cast<int64_t>(std::floor(nominal * scale)) + static_cast<int64_t>(std::floor((shaped.Advances[i] - nominal) * scale + 0.5));
  }
  return static_cast<double>(sum) / 64.0 * kMMPerPixel;
}

TFontMeasurer::TFontMeasurer(std::shared_ptr<const TFontCatalog> fonts)
    : fonts_(fonts ? std::move(fonts) : std::make_shared<TFontCatalog>()) {}

double TFontMeasurer::TextWidth(const TFont& font, std::string_view utf8) const {
  if (utf8.empty()) return 0;
  const TFontFace& face = fonts_->Face(font);
  return ShapedWidthMM(face.Shape(utf8), face, font.Size);
}

TFontMetrics TFontMeasurer::Metrics(const TFont& font) const {
  const TFontFace& face = fonts_->Face(font);
  return TFontMetrics{face.AscentPt(font.Size, kDpi) * kMMPerPoint, face.DescentPt(font.Size, kDpi) * kMMPerPoint};
}

std::optional<TPixelSize> TFontMeasurer::PictureSize(const TPicture& picture) const {
  if (picture.Empty()) return std::nullopt;
  if (!picture.IsEncoded()) return TPixelSize{picture.PixelWidth(), picture.PixelHeight()};
  std::optional<TImageHeader> h = ReadImageHeader(picture.Encoded());
  if (!h) return std::nullopt;
  return TPixelSize{h->Width, h->Height};
}

}  // namespace fisc::report
