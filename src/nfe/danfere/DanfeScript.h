#pragma once
// The script of the embedded DANFE template: before-print handlers that
// switch parts of the layout on and off per page, fill the two script
// variables and stretch the homologation watermark over the page.
//
//   report::TQtReport report;
//   report.LoadFromString(DanfeTemplateJson());
//   LigarScriptDANFE(report);        // CarregarTemplateDANFE does both
//
// The handlers read the DANFE data sets (Emitente, Parametros, Duplicatas,
// Identificacao) through the report, so they only run while the report is
// prepared with the data module as its data source.
#include <string>
#include <string_view>

#include "platform/report/Report.h"

namespace fisc {

// Names of the template's script variables.
inline constexpr std::string_view kVarDadosEndereco = "DADOS_ENDERECO";
inline constexpr std::string_view kVarDescrCST = "DESCR_CST";
// The national NF-e portal's address quoted in the authenticity box. The
// template declares it with the portal's usual address; a program that
// prints for another portal sets it with TReport::SetVariable before
// preparing.
inline constexpr std::string_view kVarEnderecoPortal = "ENDERECO_PORTAL";

// Free space below which the product grid gets no more filler rows: ten
// units of 1/96 inch, the grid's old unit, in millimetres.
inline constexpr double kFolgaLinhaVazia = 10.0 * 25.4 / 96.0;

// Binds every handler of the script to `report`, replacing earlier ones.
// The template must hold the bands and objects they are bound to (the
// next preparation fails otherwise).
void LigarScriptDANFE(report::TReport& report);

// The issuer address block: street, number; district - city - state;
// phone and postcode; site; e-mail; lines joined by CR, blanks and empty
// lines at both ends removed (site and e-mail are usually empty).
std::string DadosEnderecoDANFE(std::string_view xLgr, std::string_view nro, std::string_view xBairro,
                               std::string_view xMun, std::string_view uf, std::string_view fone,
                               std::string_view cep, std::string_view site, std::string_view email);

// Caption of the item tax-situation column for the issuer's tax regime
// code: "CST" for the normal regime (3), "CSOSN" for anything else.
std::string DescricaoCSTDANFE(std::string_view crt);

}  // namespace fisc
