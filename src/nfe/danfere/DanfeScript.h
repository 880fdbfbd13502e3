#pragma once
// The script of the embedded DANFE template: before-print handlers that
// switch parts of the layout on and off per page, place the logo and
// stretch the homologation or cancellation watermark over the page. What the DANFE prints
// (the issuer's address block, the caption of the tax-situation column) is
// computed once, by the data module, and printed from its data sets.
//
//   report::TQtReport report;
//   report.LoadFromString(DanfeTemplateJson());
//   LigarScriptDANFE(report);        // CarregarTemplateDANFE does both
//
// The handlers read the DANFE data sets (Parametros, Duplicatas,
// Identificacao) through the report, so they only run while the report is
// prepared with the data module as its data source.
#include <string>
#include <string_view>

#include "platform/report/Report.h"

namespace fisc {

// The national NF-e portal's address quoted in the authenticity box. The
// template declares it with the portal's usual address; a program that
// prints for another portal sets it with TReport::SetVariable before
// preparing.
inline constexpr std::string_view kVarEnderecoPortal = "ENDERECO_PORTAL";

// The A4 layout is the DANFE of an NF-e (model 55); a consumer invoice
// (model 65) has a DANFE NFC-e of its own, which this template is not.
inline constexpr std::string_view kModelo65NaoImpresso =
    "Esta nota é uma NFC-e (modelo 65): o DANFE NFC-e não é impresso por este programa, "
    "que imprime o DANFE da NF-e (modelo 55).";

// Free space below which the product grid gets no more filler rows: ten
// units of 1/96 inch, the grid's old unit, in millimetres.
inline constexpr double kFolgaLinhaVazia = 10.0 * 25.4 / 96.0;

// Binds every handler of the script to `report`, replacing earlier ones.
// The template must hold the bands and objects they are bound to (the
// next preparation fails otherwise).
void LigarScriptDANFE(report::TReport& report);

}  // namespace fisc
