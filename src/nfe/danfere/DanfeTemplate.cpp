#include "nfe/danfere/DanfeTemplate.h"

#include "nfe/danfere/DanfeScript.h"

namespace fisc {

namespace {

// DanfeTemplate.json, turned into a string literal at build time
// (EmbedText.cmake): the layout stays readable and diffable as JSON, and
// the program needs no file beside it to print.
constexpr std::string_view kDanfeTemplateJson =
#include "DanfeTemplateJson.inc"
    ;

}  // namespace

std::string_view DanfeTemplateJson() { return kDanfeTemplateJson; }

void CarregarTemplateDANFE(report::TReport& report) {
  report.LoadFromString(DanfeTemplateJson());
  // Handlers of an earlier template would name bands this one may lack.
  report.ClearHandlers();
  LigarScriptDANFE(report);
}

}  // namespace fisc
