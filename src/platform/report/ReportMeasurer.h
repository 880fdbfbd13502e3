#pragma once
// What the toolkit-free layout needs to know about fonts and pictures. The
// Qt backend implements it with the same fonts it draws with
// (QtMeasurer.h); tests use a fixed-width fake, so layouts stay testable
// without fonts.
#include <optional>
#include <string_view>

#include "platform/report/ReportPicture.h"
#include "platform/report/ReportTypes.h"

namespace fisc::report {

struct TFontMetrics {
  double Ascent = 0;   // mm above the baseline
  double Descent = 0;  // mm below it
  double LineHeight() const { return Ascent + Descent; }
};

struct TPixelSize {
  int Width = 0, Height = 0;
};

class IReportMeasurer {
 public:
  virtual ~IReportMeasurer() = default;

  // Advance width of a UTF-8 text on one line, in mm.
  virtual double TextWidth(const TFont& font, std::string_view utf8) const = 0;

  virtual TFontMetrics Metrics(const TFont& font) const = 0;

  // Size in pixels of a picture; nullopt when its bytes are not an image the
  // backend can decode.
  virtual std::optional<TPixelSize> PictureSize(const TPicture& picture) const = 0;
};

}  // namespace fisc::report
