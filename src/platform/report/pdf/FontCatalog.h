#pragma once
// The font files of a template's fonts, found as Qt finds them (the
// Liberation families straight from fonts-liberation's folder, any other
// through fontconfig): "Arial" prints with Liberation Sans, "Times New Roman" with
// Liberation Serif, "Courier New" with Liberation Mono, "Arial Narrow" with
// Liberation Sans Narrow; bold and italic pick the family's own files.
// Each file is opened once and lives as long as the catalogue.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportTypes.h"
#include "platform/report/pdf/FontFace.h"

namespace fisc::report {

// The installed family a template font name prints with.
std::string PrintFamily(std::string_view name);

class TFontCatalog {
 public:
  TFontCatalog() = default;
  TFontCatalog(const TFontCatalog&) = delete;
  TFontCatalog& operator=(const TFontCatalog&) = delete;

  // The face of `font` (name, bold, italic). Throws EReportError when no
  // installed file serves it.
  const TFontFace& Face(const TFont& font) const;

 private:
  struct Entry {
    std::string Name;
    bool Bold = false, Italic = false;
    const TFontFace* Face = nullptr;
  };
  mutable std::vector<Entry> byFont_;
  mutable std::vector<std::unique_ptr<TFontFace>> faces_;  // one per file
  mutable const Entry* last_ = nullptr;
};

}  // namespace fisc::report
