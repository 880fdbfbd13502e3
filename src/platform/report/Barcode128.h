#pragma once
// Code 128 bars through zint. Text made only of digits, of even length (an
// access key), comes out entirely in subset C. No human-readable text.
#include <string_view>
#include <vector>

namespace fisc::report {

struct TBar {
  double X = 0, Width = 0;  // mm from the left end of the symbol
};

struct TBarcodeBars {
  std::vector<TBar> Bars;
  double Width = 0;  // mm, the whole symbol
  int Modules = 0;   // width of the symbol in modules (narrowest elements)
};

// An element k modules wide is drawn 1 + (k-1)(wideRatio-1) narrow widths
// wide: ratio 2 is the symbology's own proportion, a larger ratio widens the
// wide elements. Ratios below 1 count as 1. Empty text gives no bars; text
// zint cannot encode throws EReportError with zint's reason.
TBarcodeBars EncodeCode128(std::string_view text, double moduleWidth, double wideRatio);

}  // namespace fisc::report
