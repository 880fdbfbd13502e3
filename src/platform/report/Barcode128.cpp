/*
 * Turns a text into Code 128 bars measured in millimetres. zint encodes the text and lays it out
 * as vector rectangles, which are read back as a run of bars and spaces counted in whole modules.
 * That run is then laid out again from zero with the caller's module width and ratio, so zint's
 * own scale never reaches the result.
 */
#include "platform/report/Barcode128.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

struct Element {
  bool Bar;
  int Modules;
};

}  // namespace

TBarcodeBars EncodeCode128(std::string_view text, double moduleWidth, double wideRatio) {
  TBarcodeBars out;
  if (text.empty()) return out;
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) throw EReportError("Código de barras: memória insuficiente.");
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 0;
  symbol->height = 10;
  std::string data(text);
  int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<int>(data.size()));
  if (rc >= ZINT_ERROR)
    throw EReportError("Código de barras \"" + data + "\" inválido: " + symbol->errtxt);
  rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
  if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
    throw EReportError("Código de barras \"" + data + "\" inválido: " + symbol->errtxt);

  // zint gives merged bars in its own units; turn them back into a sequence
  // of bar and space elements counted in modules.
  std::vector<std::pair<double, double>> rects;
  for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
    rects.emplace_back(r->x, r->width);
  // The gaps below are measured from one bar to the next, which needs the rectangles from left to
  // right.
  std::sort(rects.begin(), rects.end());
  double unit = static_cast<double>(symbol->vector->width) / symbol->width;
  if (!(unit > 0)) throw EReportError("Código de barras \"" + data + "\" inválido.");
  std::vector<Element> elements;
  // Starting at the first bar keeps any margin before it out of the symbol.
  double cursor = rects.empty() ? 0 : rects.front().first;
  for (const auto& [x, w] : rects) {
    // Rounding to whole modules absorbs floating-point error: with a unit of 2, a gap of 5.98
    // counts as 3.
    int gap = static_cast<int>(std::lround((x - cursor) / unit));
    if (gap > 0) elements.push_back({false, gap});
    elements.push_back({true, std::max(1, static_cast<int>(std::lround(w / unit)))});
    cursor = x + w;
  }

  double ratio = std::max(1.0, wideRatio);
  double x = 0;
  for (const Element& e : elements) {
    // With a module of 0.25 mm and ratio 3, an element of 2 modules is 0.25 * (1 + 1 * 2) = 0.75
    // mm wide.
    double w = moduleWidth * (1 + (e.Modules - 1) * (ratio - 1));
    if (e.Bar) out.Bars.push_back(TBar{x, w});
    x += w;
    out.Modules += e.Modules;
  }
  out.Width = x;
  return out;
}

}  // namespace fisc::report
